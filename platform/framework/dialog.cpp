#include "framework/dialog.h"

#include <qdrawutil.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "framework/afx_globals.h"
#include "framework/busy.h"
#include "framework/button.h"
#include "framework/combobox.h"
#include "framework/dialog_window.h"
#include "framework/progress.h"
#include "framework/qt_text.h"
#include "text/texts.h"

const CRuntimeClass CDialog::runtimeClass{"CDialog", nullptr, &CWnd::runtimeClass};

namespace {

constexpr const char kStyleProperty[] = "afxStyle";

int MulDiv(int value, int numerator, int denominator) {
  return static_cast<int>((static_cast<long long>(value) * numerator + denominator / 2) / denominator);
}

QFont DialogFont(const DLGTEMPLATE& dlg) {
  QFont font = QApplication::font();
  if ((dlg.style & DS_SETFONT) && dlg.typeface &&
      QFontDatabase::families().contains(QString::fromUtf8(dlg.typeface), Qt::CaseInsensitive)) {
    font = QFont(QString::fromUtf8(dlg.typeface));
    font.setPointSize(dlg.pointSize);
  }
  return font;
}

bool TakesFocus(QWidget* w) { return w->isVisibleTo(w->window()) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

DWORD StyleOf(QWidget* w) { return w->property(kStyleProperty).toUInt(); }

/// Pixels per dialog unit for a font: x per 4 units, y per 8 units.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

DialogBaseUnits DialogBaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(width / 26 + 1) / 2, metrics.height()};
}

/// A control that shows a text (a static that is no icon).
bool IsLabel(const QWidget* w) {
  const auto* label = qobject_cast<const QLabel*>(w);
  return label && label->pixmap().isNull();
}

/// A control that holds a value without a text of its own to name it: an
/// edit, a list, a progress bar.
bool IsField(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QProgressBar*>(w);
}

}  // namespace

std::vector<QWidget*> ReadingOrder(const std::vector<QWidget*>& controls) {
  std::vector<QWidget*> byTop = controls;
  std::stable_sort(byTop.begin(), byTop.end(), [](const QWidget* a, const QWidget* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  // A row starts with the highest control left; every control whose middle
  // lies above that one's bottom joins it. The rows, from the top, are read
  // from the left.
  std::vector<QWidget*> order;
  for (std::size_t start = 0; start < byTop.size();) {
    const int bottom = byTop[start]->geometry().bottom();
    std::size_t end = start + 1;
    while (end < byTop.size() && byTop[end]->geometry().center().y() <= bottom)
      ++end;
    std::stable_sort(byTop.begin() + static_cast<std::ptrdiff_t>(start),
                     byTop.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    order.insert(order.end(), byTop.begin() + static_cast<std::ptrdiff_t>(start),
                 byTop.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
  }
  return order;
}

void NameFieldsByTheirLabels(const std::vector<QWidget*>& reading) {
  for (std::size_t i = 0; i < reading.size(); ++i) {
    auto* label = qobject_cast<QLabel*>(reading[i]);
    if (!IsLabel(label)) continue;
    QWidget* next = i + 1 < reading.size() ? reading[i + 1] : nullptr;
    const bool names = next && IsField(next);
    // The label's mnemonic moves the focus to the field it names.
    if (names && next->focusPolicy() != Qt::NoFocus) {
      label->setBuddy(next);
    } else if (const QString shown = AfxStripMnemonic(label->text()); shown != label->text()) {
      label->setText(shown);  // no field to go to: the text as it shows
    }
    if (names && next->accessibleName().isEmpty()) next->setAccessibleName(AfxStripMnemonic(label->text()));
  }
}

QString AfxStripMnemonic(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;  // "&&" shows one "&"
    out += text[i];
  }
  return out;
}

// --- DialogWindow ---------------------------------------------------------

DialogWindow::DialogWindow(QWidget* owner, const DLGTEMPLATE& dlg)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  setWindowTitle(ToQString(Texts::Tr(dlg.caption ? dlg.caption : "")));
  setFont(DialogFont(dlg));
  const DialogBaseUnits units = DialogBaseUnitsOf(font());
  baseX_ = units.x;
  baseY_ = units.y;
  // A client edge sits between the frame and the client area, which keeps its size.
  edge_ = (dlg.exStyle & WS_EX_CLIENTEDGE) ? kClientEdge : 0;
  setFixedSize(PixelsX(dlg.cx) + 2 * edge_, PixelsY(dlg.cy) + 2 * edge_);
  setSizeGripEnabled(false);
  for (const DLGITEMTEMPLATE& item : dlg.items) {
    QWidget* control = CreateControl(item);
    control->installEventFilter(this);
    controls_.push_back(control);
  }
  reading_ = ReadingOrder(controls_);
  // The keyboard and a screen reader go in reading order; the template's
  // order, in which the buttons may come first, still makes the groups of
  // the arrow keys.
  QWidget* previous = nullptr;
  for (QWidget* control : reading_) {
    control->raise();  // the children, and so the accessible tree, in this order

    if (control->focusPolicy() == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
  NameFieldsByTheirLabels(reading_);
}

int DialogWindow::PixelsX(int units) const { return MulDiv(units, baseX_, 4); }
int DialogWindow::PixelsY(int units) const { return MulDiv(units, baseY_, 8); }

QWidget* DialogWindow::CreateControl(const DLGITEMTEMPLATE& item) {
  const std::string_view cls = item.windowClass ? item.windowClass : "";
  const bool iconStatic = cls == "STATIC" && (item.style & SS_TYPEMASK) == SS_ICON;
  const QString text = ToQString(Texts::Tr(item.text ? item.text : ""));
  const bool tabStop = item.style & WS_TABSTOP;
  QWidget* control = nullptr;
  if (cls == "BUTTON" && (item.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    auto* box = new CheckBoxWidget(text, this);
    box->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    const int id = item.id;
    // Ticked or cleared by the user: the dialog hears it as a click.
    QObject::connect(box, &QCheckBox::clicked, this, [this, id, box] { SendCommand(id, box); });
    control = box;
  } else if (cls == "BUTTON") {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(true);
    button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    const int id = item.id;
    QObject::connect(button, &QPushButton::clicked, this, [this, id, button] { SendCommand(id, button); });
    control = button;
  } else if (cls == "EDIT") {
    auto* edit = new QLineEdit(text, this);
    edit->setReadOnly(item.style & ES_READONLY);
    if (item.style & ES_READONLY) {
      // The platform draws a read-only edit on the window's background.
      QPalette palette = edit->palette();
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Base, palette.brush(group, QPalette::Window));
      }
      edit->setPalette(palette);
    }
    edit->setFrame(item.style & WS_BORDER);
    edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setMaxLength(1 << 20);
    if (!(item.style & ES_AUTOHSCROLL)) {
      // Without automatic scrolling an edit takes only what it can show.
      QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] {
        const int room = edit->contentsRect().width() - 6;
        while (!edit->text().isEmpty() && edit->fontMetrics().horizontalAdvance(edit->text()) > room) {
          edit->backspace();
        }
      });
    }
    // Every change of the text, typed or set, is told as EN_CHANGE.
    const int id = item.id;
    QObject::connect(edit, &QLineEdit::textChanged, this, [this, id, edit] { Notify(id, EN_CHANGE, edit); });
    control = edit;
  } else if (cls == "COMBOBOX") {
    auto* combo = new ComboBoxWidget(this);
    combo->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    const int id = item.id;
    QObject::connect(combo, &QComboBox::activated, this, [this, id, combo] { Notify(id, CBN_SELCHANGE, combo); });
    control = combo;
  } else if (cls == "STATIC") {
    auto* label = new QLabel(this);
    label->setFocusPolicy(Qt::NoFocus);
    if (iconStatic) {
      const QImage image = AfxLoadIconImage(item.resource, 32);
      label->setPixmap(QPixmap::fromImage(image));
      label->setFixedSize(32, 32);  // an icon static takes the icon's size
    } else {
      label->setTextFormat(Qt::PlainText);
      label->setText(text);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap((item.style & SS_TYPEMASK) == SS_LEFT);
    }
    control = label;
  } else if (cls == "msctls_progress32") {
    auto* bar = new ProgressBarWidget(this, item.exStyle & WS_EX_CLIENTEDGE);
    bar->setWindowTitle(text);  // kept as the window text, not shown
    bar->setFocusPolicy(tabStop ? Qt::TabFocus : Qt::NoFocus);
    control = bar;
  } else {
    control = new QWidget(this);  // a class this framework does not know: an empty window
    control->setWindowTitle(text);
  }
  SetWindowId(control, item.id);
  control->setProperty(kStyleProperty, static_cast<unsigned>(item.style));
  if (item.name) control->setAccessibleName(ToQString(Texts::Tr(item.name)));
  control->move(PixelsX(item.x) + edge_, PixelsY(item.y) + edge_);
  if (!iconStatic) {
    int width = PixelsX(item.cx);
    if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().contains(QLatin1Char('\n'))) {
      // A template sized for another font may be too narrow for its text in
      // this one: a one-line label grows to the right rather than clip.
      width = std::max(width, label->fontMetrics().horizontalAdvance(label->text()) + 2);
    }
    if (auto* box = qobject_cast<QCheckBox*>(control)) width = std::max(width, box->sizeHint().width());
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      // So does a button, about its middle, to hold its text and margins.
      const QStyle* style = button->style();
      const int needed = button->fontMetrics().horizontalAdvance(AfxStripMnemonic(button->text())) +
                         2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                              style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
      if (needed > width) {
        control->move(control->x() - (needed - width) / 2, control->y());
        width = needed;
      }
    }
    int height = PixelsY(item.cy);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      // A combo box's height is that of its list dropped; closed, it is as
      // tall as its text needs.
      height = std::min(height, combo->sizeHint().height());
    }
    control->setFixedSize(width, height);
  }
  control->setEnabled(!(item.style & WS_DISABLED));
  control->setVisible(item.style & WS_VISIBLE);
  return control;
}

void DialogWindow::FocusFirstTabStop() {
  for (QWidget* control : reading_) {
    if ((StyleOf(control) & WS_TABSTOP) && TakesFocus(control)) {
      control->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void DialogWindow::Place(const DLGTEMPLATE& dlg) {
  QWidget* owner = parentWidget();
  if (dlg.style & DS_CENTER) {
    AfxCentreWindow(this, owner);
    return;
  }
  // x and y count from the owner's client area, which starts below a menu bar.
  QPoint origin(0, 0);
  if (owner) {
    QWidget* top = owner->window();
    int below = 0;
    if (auto* frame = qobject_cast<QMainWindow*>(top);
        frame && frame->menuWidget() && frame->menuWidget()->isVisible()) {
      below = frame->menuWidget()->height();
    }
    origin = top->mapToGlobal(QPoint(0, below));
  }
  AfxMoveFrameTo(this, origin + QPoint(PixelsX(dlg.x), PixelsY(dlg.y)));  // the place is the frame's
}

void DialogWindow::SendCommand(int id, QWidget* control) { Notify(id, BN_CLICKED, control); }

void DialogWindow::Notify(int id, UINT code, QWidget* control) {
  ::SendMessage(this, WM_COMMAND, (static_cast<WPARAM>(code) << 16) | static_cast<WORD>(id),
                reinterpret_cast<LPARAM>(control));
}

void DialogWindow::MoveInGroup(QWidget* from, bool forward) {
  const auto at = std::find(controls_.begin(), controls_.end(), from);
  if (at == controls_.end()) return;
  // The group: from the control with WS_GROUP at or before `from` up to the next one.
  auto first = at;
  while (first != controls_.begin() && !(StyleOf(*first) & WS_GROUP))
    --first;
  auto last = at + 1;
  while (last != controls_.end() && !(StyleOf(*last) & WS_GROUP))
    ++last;
  const auto count = last - first;
  auto index = at - first;
  for (std::ptrdiff_t step = 1; step < count; ++step) {
    index = (index + (forward ? 1 : count - 1)) % count;
    QWidget* candidate = *(first + index);
    if (qobject_cast<QAbstractButton*>(candidate) && TakesFocus(candidate)) {
      candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const bool forward = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
  const bool vertical = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
  if (!plain || !(forward || vertical || key->key() == Qt::Key_Left)) return false;
  // The arrows move among the buttons of a group; a single-line edit keeps
  // Left and Right for its caret and ignores Up and Down.
  if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
    MoveInGroup(button, forward);
    return true;
  }
  if (qobject_cast<QLineEdit*>(watched) && vertical) return true;
  return false;
}

void DialogWindow::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (edge_ == 0) return;
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), true);
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      SendCommand(IDCANCEL, nullptr);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Enter presses the default button, or sends IDOK when there is none.
      for (QWidget* control : controls_) {
        auto* button = qobject_cast<QPushButton*>(control);
        if (button && button->isDefault() && button->isEnabled() && button->isVisible()) {
          button->click();
          return;
        }
      }
      SendCommand(IDOK, nullptr);
      return;
    }
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

void DialogWindow::Finish(int result) {
  // Hiding ends the modal loop; no close request goes through the window
  // system, which a busy window would not take.
  setResult(result);
  hide();
}

void DialogWindow::closeEvent(QCloseEvent* event) {
  // The close box asks for IDCANCEL; while the dialog is busy, the close
  // request never gets here.
  event->ignore();
  SendCommand(IDCANCEL, nullptr);
}

void DialogWindow::reject() { SendCommand(IDCANCEL, nullptr); }

// --- data exchange --------------------------------------------------------

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  if (!control.m_hWnd) control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, int id, const CString& value) {
  if (CWnd* control = pDX->m_pDlgWnd->GetDlgItem(id)) control->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int id, std::int64_t value) {
  if (CWnd* control = pDX->m_pDlgWnd->GetDlgItem(id)) control->SetWindowText(std::to_string(value).c_str());
}

// --- CDialog --------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  Detach();
  window_.reset();
}

INT_PTR CDialog::DoModal() {
  const DLGTEMPLATE* dlg = AfxFindDialogTemplate(static_cast<int>(m_nIDTemplate));
  if (!dlg || m_hWnd) return -1;
  CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  window_ = std::make_unique<DialogWindow>(owner ? owner->GetSafeHwnd() : nullptr, *dlg);
  Attach(window_.get());
  result_ = -1;
  ended_ = false;
  if (OnInitDialog()) window_->FocusFirstTabStop();
  window_->Place(*dlg);
  if (!ended_) {
    const UserWaitScope waiting;
    window_->setWindowModality(Qt::ApplicationModal);
    window_->exec();
  }
  Detach();
  window_.reset();
  return result_;
}

void CDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (window_) window_->Finish(result);
}

bool CDialog::OnInitDialog() {
  CDataExchange dx(this);
  DoDataExchange(&dx);
  return true;
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A control's notification (EN_CHANGE, CBN_SELCHANGE) tells of a change,
  // often one that a running command made: it runs as it is.
  if (HIWORD(wParam) != BN_CLICKED) return CWnd::OnCommand(wParam, lParam);
  BusyScope busy(m_hWnd);
  return CWnd::OnCommand(wParam, lParam);
}

const MessageMap& CDialog::GetThisMessageMap() {
  static const MessageMap map(&CWnd::GetThisMessageMap(), {
                                                              ON_COMMAND(IDOK, &CDialog::OnOK),
                                                              ON_COMMAND(IDCANCEL, &CDialog::OnCancel),
                                                          });
  return map;
}
