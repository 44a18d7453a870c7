#include "framework/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "framework/afx_globals.h"
#include "framework/busy.h"
#include "framework/cwnd.h"
#include "framework/qt_text.h"
#include "framework/termination.h"

namespace {

/// A box that, once it has its final size, stands centred, frame and all,
/// on its owner's window, or on the screen when it has no owner.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // sizes the box to its text
    AfxCentreWindow(this, parentWidget());
  }
};

}  // namespace

QMargins AfxFrameMargins() {
  const CWnd* main = AfxGetMainWnd();
  const QWidget* window = main ? main->GetSafeHwnd() : nullptr;
  if (!window || !window->isVisible()) return {};
  const QRect frame = window->frameGeometry();
  const QRect inside = window->geometry();
  return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
          frame.bottom() - inside.bottom()};
}

namespace {

/// Whether the window manager has put its frame round window yet. Before
/// that, the window stands where Qt asked and not where it will be shown.
bool Framed(const QWidget* window) { return window->frameGeometry() != window->geometry(); }

/// Centres a window again once its owner's window has been framed and placed
/// by the window manager. It lives as the window's child and ends after that
/// one move.
class CentreWhenPlaced : public QObject {
 public:
  static constexpr const char* kName = "afx_centre_when_placed";
  CentreWhenPlaced(QWidget* window, const QWidget* owner) : QObject(window), window_(window), owner_(owner->window()) {
    setObjectName(QString::fromLatin1(kName));
    const_cast<QWidget*>(owner_.data())->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!placed_ && watched == owner_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        Framed(owner_)) {
      placed_ = true;
      QTimer::singleShot(0, this, [this] { Recentre(); });  // once the move is over
    }
    return false;
  }

 private:
  void Recentre() {
    if (owner_ && window_->isVisible()) AfxCentreWindow(window_, owner_);
    deleteLater();
  }

  bool placed_ = false;
  QWidget* window_;
  QPointer<const QWidget> owner_;
};

}  // namespace

void AfxCentreWindow(QWidget* window, const QWidget* owner) {
  // Only a window manager of X frames windows; elsewhere a window is placed as asked.
  if (owner && owner->isVisible() && !Framed(owner->window()) &&
      QGuiApplication::platformName() == QLatin1String("xcb") &&
      !window->findChild<QObject*>(QString::fromLatin1(CentreWhenPlaced::kName), Qt::FindDirectChildrenOnly)) {
    new CentreWhenPlaced(window, owner);
  }
  const QMargins frame = AfxFrameMargins();
  QRect area;
  if (owner && owner->isVisible()) {
    area = owner->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (!area.isValid()) return;
  // The window with its frame is centred on its owner, but never off the screen.
  const QSize outer = window->size().grownBy(frame);
  QPoint at = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
  if (QScreen* screen = window->screen()) {
    const QRect room = screen->availableGeometry();
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - outer.width() + 1)));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - outer.height() + 1)));
  }
  AfxMoveFrameTo(window, at);
}

void AfxMoveFrameTo(QWidget* window, QPoint at) {
  // Qt takes a window's position for its frame's before the window is made
  // (the window manager then puts the frame there) and once the frame is
  // known; in between, made but not yet framed, for its client area's.
  if (window->testAttribute(Qt::WA_WState_Created) && !Framed(window)) {
    const QMargins frame = AfxFrameMargins();
    at += QPoint(frame.left(), frame.top());
  }
  window->move(at);
}

int AfxMessageBoxService::Show(const MessageBoxRequest& request) {
  // The program ends by a signal: no box waits for the user any more.
  if (AfxSignalHanded() != 0) return EscapeAnswer(request.type);
  const UserWaitScope waiting;
  return Answer(request);
}

int AfxMessageBoxService::Answer(const MessageBoxRequest& request) { return QtMessageBox(request); }

AfxMessageBoxService& RealMessageBoxService() {
  static AfxMessageBoxService real;
  return real;
}

int AfxTitleBarWidth(const QString& caption) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const QFontMetrics metrics(font);
  const int height = metrics.height();
  // The icon and three buttons, each about as wide as the bar is tall and
  // set apart, and the frame and padding at either end.
  const int pictures = 4 * (height + 8);
  const int margins = 2 * (height + 4);
  return metrics.horizontalAdvance(caption) + pictures + margins;
}

QString AfxWrapText(const QString& text, const QFontMetrics& metrics, int width) {
  QString out;
  QString line;
  const auto flush = [&] {
    out += line;
    out += QLatin1Char('\n');
    line.clear();
  };
  qsizetype at = 0;
  while (at < text.size()) {
    if (text[at] == QLatin1Char('\n')) {
      out += line;
      out += QLatin1Char('\n');
      line.clear();
      ++at;
      continue;
    }
    // The next piece: up to and including a space or "/", or to a line break.
    qsizetype end = at;
    while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char(' ') &&
           text[end] != QLatin1Char('/'))
      ++end;
    if (end < text.size() && text[end] != QLatin1Char('\n')) ++end;
    QString piece = text.mid(at, end - at);
    at = end;
    if (metrics.horizontalAdvance(line + piece.trimmed()) <= width) {
      line += piece;
      continue;
    }
    if (!line.isEmpty()) flush();
    // A piece wider than a whole line is cut where the line is full.
    while (metrics.horizontalAdvance(piece.trimmed()) > width && piece.size() > 1) {
      qsizetype fit = 1;
      while (fit < piece.size() && metrics.horizontalAdvance(piece.left(fit + 1)) <= width)
        ++fit;
      if (fit < piece.size() && piece[fit - 1].isHighSurrogate()) ++fit;  // a character stays whole
      line = piece.left(fit);
      flush();
      piece.remove(0, fit);
    }
    line = piece;
  }
  out += line;
  return out;
}

int QtMessageBox(const MessageBoxRequest& request) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return IDCANCEL;
  const HWND ownerWindow = request.owner ? request.owner->GetSafeHwnd() : nullptr;
  CentredMessageBox box(ownerWindow);
  box.setIcon(QMessageBox::NoIcon);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(ToQString(request.caption));
  if (!ownerWindow) box.setWindowModality(Qt::ApplicationModal);

  struct Choice {
    QMessageBox::StandardButton button;
    int result;
  };
  std::vector<Choice> choices;
  switch (request.type & MB_TYPEMASK) {
    case MB_YESNOCANCEL:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
      break;
    default:
      choices = {{QMessageBox::Ok, IDOK}};
      break;
  }
  std::vector<QAbstractButton*> buttons;
  for (const Choice& choice : choices) {
    QAbstractButton* button = box.addButton(choice.button);
    button->setIcon(QIcon());  // plain buttons: the box shows no picture at all
    buttons.push_back(button);
  }
  box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
  // Escape and the close box answer Cancel where there is one, No where
  // that is the other choice, else OK.
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].result == IDCANCEL || (choices[i].result == IDNO && choices.size() == 2)) {
      box.setEscapeButton(buttons[i]);
    }
  }
  if (choices.size() == 1) box.setEscapeButton(buttons.front());

  // The text in lines no wider than half the screen (the box's own limit
  // for one line), broken between words and between the names of a path.
  QScreen* screen = ownerWindow ? ownerWindow->screen() : QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  const QMargins margins = grid ? grid->contentsMargins() : QMargins(12, 12, 12, 12);
  // Besides the margins, the text's column is set apart from the (empty) icon's.
  const int spacing = grid ? std::max(0, grid->horizontalSpacing()) : 6;
  const int lineWidth =
      std::max(100, std::min(screenWidth / 2, 500) - margins.left() - margins.right() - 3 * spacing - 16);
  const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  box.setText(AfxWrapText(ToQString(request.text), label ? label->fontMetrics() : box.fontMetrics(), lineWidth));
  // Wide enough for the caption: the box sizes itself to its layout, so a
  // strut across the layout's bottom row sets the least width, up to the screen's.
  if (grid) {
    const int room = std::min(AfxTitleBarWidth(box.windowTitle()), screenWidth - 16);
    const int strut = std::max(0, room - margins.left() - margins.right());
    grid->addItem(new QSpacerItem(strut, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (buttons[i] == clicked) return choices[i].result;
  }
  return EscapeAnswer(request.type);
}

int EscapeAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return IDOK;
    case MB_YESNO:
      return IDNO;
    default:
      return IDCANCEL;
  }
}
