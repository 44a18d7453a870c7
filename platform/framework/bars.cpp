#include "framework/bars.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "framework/afx_ids.h"
#include "framework/command_items.h"
#include "framework/frame.h"
#include "framework/lock_keys.h"
#include "framework/msgbox.h"
#include "framework/qt_text.h"
#include "framework/resources.h"
#include "text/texts.h"

const CRuntimeClass CControlBar::runtimeClass{"CControlBar", nullptr, &CWnd::runtimeClass};
const CRuntimeClass CToolBar::runtimeClass{"CToolBar", nullptr, &CControlBar::runtimeClass};
const CRuntimeClass CStatusBar::runtimeClass{"CStatusBar", nullptr, &CControlBar::runtimeClass};

namespace {

Qt::ToolBarAreas AreasOf(DWORD style) {
  Qt::ToolBarAreas areas;
  if (style & CBRS_ALIGN_TOP) areas |= Qt::TopToolBarArea;
  if (style & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomToolBarArea;
  if (style & CBRS_ALIGN_LEFT) areas |= Qt::LeftToolBarArea;
  if (style & CBRS_ALIGN_RIGHT) areas |= Qt::RightToolBarArea;
  return areas;
}

/// Lets the user reshape a floating toolbar by dragging its right or bottom
/// edge: drawn taller than wide, its buttons stand in a column; wider than
/// tall, in a row.
class FloatingReshaper : public QObject {
 public:
  explicit FloatingReshaper(QToolBar* bar) : QObject(bar), bar_(bar) { bar->installEventFilter(this); }

  bool eventFilter(QObject*, QEvent* event) override {
    // Only mouse events touch the bar: others also come while it is being
    // destroyed, when it is no longer a toolbar.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
      return false;
    }
    if (!bar_->isFloating()) return false;
    switch (type) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !OnEdge(mouse->position().toPoint())) return false;
        reshaping_ = true;
        origin_ = bar_->mapToGlobal(QPoint(0, 0));
        return true;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!reshaping_) {
          if (OnEdge(mouse->position().toPoint())) {
            bar_->setCursor(Qt::SizeFDiagCursor);
          } else {
            bar_->unsetCursor();
          }
          return false;
        }
        const QPoint size = mouse->globalPosition().toPoint() - origin_;
        const Qt::Orientation wanted = size.y() > size.x() ? Qt::Vertical : Qt::Horizontal;
        if (wanted != bar_->orientation()) {
          bar_->setOrientation(wanted);
          bar_->adjustSize();
        }
        return true;
      }
      case QEvent::MouseButtonRelease:
        if (!reshaping_) return false;
        reshaping_ = false;
        return true;
      default:
        return false;
    }
  }

 private:
  bool OnEdge(QPoint at) const { return at.x() >= bar_->width() - 4 || at.y() >= bar_->height() - 4; }

  QToolBar* bar_;
  bool reshaping_ = false;
  QPoint origin_;
};

/// Hands the status tips of a floating bar's buttons to the frame's window:
/// Qt passes a status tip up to the tip's window only, which for a floating
/// bar is the bar itself.
class StatusTipForwarder : public QObject {
 public:
  StatusTipForwarder(QToolBar* bar, QWidget* frame) : QObject(bar), bar_(bar), frame_(frame) {
    bar->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::StatusTip || watched != bar_ || !bar_->isWindow() || !frame_) return false;
    QCoreApplication::sendEvent(frame_, event);
    return true;
  }

 private:
  QToolBar* bar_;
  QPointer<QWidget> frame_;
};

/// Gives a floating bar the small frame of a tool window: the window
/// manager's caption with the bar's title and a close button, and edges to
/// reshape it by. Qt floats a bar as a bare window, with no frame at all,
/// each time it comes off the frame or has been dragged; the frame is put
/// back once the drag is over. Reshaped through its frame, the bar stands its
/// buttons in a column when taller than wide, else in a row.
class FloatingFrame : public QObject {
 public:
  explicit FloatingFrame(QToolBar* bar) : QObject(bar), bar_(bar) { bar->installEventFilter(this); }

  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && Bare()) {
      QTimer::singleShot(0, this, [this] { Frame(); });  // once Qt has done with the bar
    } else if (type == QEvent::Resize && bar_->isWindow() && !Bare() && !reframing_) {
      const QSize size = static_cast<QResizeEvent*>(event)->size();
      const Qt::Orientation wanted = size.height() > size.width() ? Qt::Vertical : Qt::Horizontal;
      if (wanted != bar_->orientation()) bar_->setOrientation(wanted);
    }
    return false;
  }

 private:
  /// A floating bar as Qt leaves it: without the window manager's frame.
  bool Bare() const { return bar_->isWindow() && (bar_->windowFlags() & Qt::FramelessWindowHint); }

  void Frame() {
    // Not while a drag is moving the bar: Qt floats it bare until the drop.
    if (!Bare() || !bar_->isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    reframing_ = true;
    bar_->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    bar_->setMinimumSize(0, 0);
    bar_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Wide enough for its buttons, and for the caption in its title bar.
    const QSize hint = bar_->sizeHint();
    const QSize size(std::max(hint.width(), AfxTitleBarWidth(bar_->windowTitle())), hint.height());
    QPoint at = bar_->pos();
    if (QScreen* screen = bar_->screen()) {  // on the screen, caption and all
      const QRect room = screen->availableGeometry().marginsRemoved(AfxFrameMargins());
      at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width() + 1)));
      at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height() + 1)));
    }
    bar_->setGeometry(QRect(at, size));
    bar_->show();
    reframing_ = false;
  }

  QToolBar* bar_;
  bool reframing_ = false;
};

}  // namespace

// --- CControlBar -------------------------------------------------------------

QMainWindow* CControlBar::FrameWindowOf(CWnd* parent) {
  frame_ = dynamic_cast<CFrameWnd*>(parent);
  if (!frame_ || m_hWnd) return nullptr;
  return qobject_cast<QMainWindow*>(frame_->m_hWnd);
}

void CControlBar::AttachBar(QWidget* bar, DWORD style, UINT id) {
  SetWindowId(bar, static_cast<int>(id));
  Attach(bar);
  m_dwStyle = style & ~(WS_CHILD | WS_VISIBLE);
  bar->setVisible(style & WS_VISIBLE);
  frame_->AddControlBar(this);
}

// --- CToolBar ---------------------------------------------------------------

QToolBar* CToolBar::toolBar() const { return qobject_cast<QToolBar*>(m_hWnd); }

bool CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
  QMainWindow* window = FrameWindowOf(parent);
  if (!window) return false;
  auto* bar = new QToolBar(window);
  bar->setObjectName(QStringLiteral("toolbar%1").arg(id));
  bar->setWindowTitle(ToQString(Texts::Tr("Toolbar")));  // the caption it has when floating
  bar->setAccessibleName(bar->windowTitle());
  new FloatingFrame(bar);
  window->addToolBar((style & CBRS_ALIGN_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, bar);
  new StatusTipForwarder(bar, window);
  AttachBar(bar, style, id);
  ApplyStyle();
  return true;
}

bool CToolBar::LoadToolBar(UINT id) {
  QToolBar* bar = toolBar();
  const TOOLBARTEMPLATE* layout = AfxFindToolbar(static_cast<int>(id));
  const QImage bitmap = AfxLoadBitmap(static_cast<int>(id));
  if (!bar || !layout || bitmap.isNull()) return false;
  bar->setIconSize(QSize(layout->width, layout->height));
  int image = 0;
  for (const UINT command : layout->items) {
    if (command == ID_SEPARATOR) {
      bar->addSeparator();
      continue;
    }
    QImage face =
        bitmap.copy(image * layout->width, 0, layout->width, layout->height).convertToFormat(QImage::Format_ARGB32);
    ++image;
    // Light grey is the button face: it lets the button show through.
    for (int y = 0; y < face.height(); ++y) {
      for (int x = 0; x < face.width(); ++x) {
        if (face.pixel(x, y) == qRgb(192, 192, 192)) face.setPixel(x, y, qRgba(0, 0, 0, 0));
      }
    }
    QAction* action = bar->addAction(QIcon(QPixmap::fromImage(face)), QString());
    SetActionCommand(action, command);
    SetWindowId(bar->widgetForAction(action), static_cast<int>(command));
    QObject::connect(action, &QAction::triggered, bar, [this, command] {
      if (frame_) frame_->SendMessage(WM_COMMAND, command);
    });
    buttons_.push_back(action);
  }
  ApplyStyle();
  return true;
}

void CToolBar::SetBarStyle(DWORD style) {
  CControlBar::SetBarStyle(style);
  ApplyStyle();
}

void CToolBar::EnableDocking(DWORD style) {
  CControlBar::EnableDocking(style);
  ApplyStyle();
}

void CToolBar::ApplyStyle() {
  QToolBar* bar = toolBar();
  if (!bar) return;
  const bool docking = m_dwDockStyle != 0;
  bar->setMovable(docking);
  bar->setFloatable(docking);
  bar->setAllowedAreas(docking ? AreasOf(m_dwDockStyle) : Qt::NoToolBarArea);
  if ((m_dwStyle & CBRS_SIZE_DYNAMIC) && !bar->property("afxReshaper").toBool()) {
    new FloatingReshaper(bar);
    bar->setProperty("afxReshaper", true);
  }
  for (QAction* action : buttons_) {
    const CommandTexts texts = AfxLoadCommandTexts(ActionCommand(action));
    const QString tip = ToQString(texts.tip);
    action->setText(tip);
    action->setToolTip((m_dwStyle & CBRS_TOOLTIPS) ? tip : QString());
    action->setStatusTip((m_dwStyle & CBRS_FLYBY) ? ToQString(texts.prompt) : QString());
  }
}

// --- CStatusBar -------------------------------------------------------------

QStatusBar* CStatusBar::statusBar() const { return qobject_cast<QStatusBar*>(m_hWnd); }

bool CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  QMainWindow* window = FrameWindowOf(parent);
  if (!window) return false;
  auto* bar = new QStatusBar(window);
  bar->setAccessibleName(ToQString(Texts::Tr("Status Bar")));
  bar->setSizeGripEnabled(true);
  window->setStatusBar(bar);
  AttachBar(bar, style, id);

  // The lock-key panes follow the keyboard.
  auto* timer = new QTimer(bar);
  QObject::connect(timer, &QTimer::timeout, bar, [this] {
    const LockKeyState keys = QueryLockKeys();
    for (const Pane& pane : panes_) {
      std::optional<bool> on;
      if (pane.id == ID_INDICATOR_CAPS)
        on = keys.caps;
      else if (pane.id == ID_INDICATOR_NUM)
        on = keys.num;
      else if (pane.id == ID_INDICATOR_SCRL)
        on = keys.scroll;
      else
        continue;
      if (pane.label) pane.label->setText(on.value_or(false) ? pane.text : QString());
    }
  });
  timer->start(200);
  return true;
}

bool CStatusBar::SetIndicators(const UINT* ids, int count) {
  QStatusBar* bar = statusBar();
  if (!bar) return false;
  for (Pane& pane : panes_)
    delete pane.label;
  panes_.clear();
  for (int i = 0; i < count; ++i) {
    const UINT id = ids[i];
    CString text;
    auto* label = new QLabel(bar);
    SetWindowId(label, static_cast<int>(id));
    label->setTextFormat(Qt::PlainText);
    if (id == ID_SEPARATOR) {
      label->setMinimumWidth(1);
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      bar->addWidget(label, 1);
    } else {
      if (!AfxLoadString(id, text)) return false;
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setAlignment(Qt::AlignCenter);
      label->setFixedWidth(QFontMetrics(label->font()).horizontalAdvance(ToQString(text)) + 12);
      bar->addPermanentWidget(label);
    }
    panes_.push_back({id, label, ToQString(text)});
  }
  return true;
}

QLabel* CStatusBar::PaneLabel(int index) const {
  return index >= 0 && index < GetCount() ? panes_[static_cast<std::size_t>(index)].label.data() : nullptr;
}

CString CStatusBar::GetPaneText(int index) const {
  QLabel* label = PaneLabel(index);
  return label ? FromQString(label->text()) : CString();
}

bool CStatusBar::SetPaneText(int index, const char* text) {
  QLabel* label = PaneLabel(index);
  if (!label) return false;
  label->setText(ToQString(text));
  return true;
}
