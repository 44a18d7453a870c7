/*
 * Runs a main window on QMainWindow, built from the menu, icon, strings and accelerator table that
 * share one resource id. LoadFrame attaches the widget first and only then sends WM_CREATE, on
 * which OnCreate makes the view. Menu clicks and accelerator keys both end as WM_COMMAND, and
 * OnCmdMsg offers a command to the active view, then the frame, then the application. The same
 * route decides whether an item is enabled or checked: a popup's items are asked about as it
 * opens, the toolbar's buttons on a timer. BuildMenu, EnableDocking and DockControlBar use m_hWnd
 * unchecked, so they need an attached window.
 */
#include "framework/frame.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QTimer>

#include "framework/afx_ids.h"
#include "framework/app.h"
#include "framework/command_items.h"
#include "framework/dialog_window.h"
#include "framework/doc.h"
#include "framework/qt_text.h"
#include "framework/view.h"
#include "text/texts.h"

const CRuntimeClass CFrameWnd::runtimeClass{"CFrameWnd", nullptr, &CWnd::runtimeClass};

namespace {

/// The virtual key of a Qt key, or 0 when the tables have none for it.
WORD VirtualKeyOf(int key) {
  // Letters, digits and function keys run unbroken in both numberings, so the offset carries over:
  // Qt::Key_F5 is Key_F1 + 4 and gives VK_F1 + 4.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WORD>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
      return VK_TAB;
    // Qt tells the main Enter key from the keypad's; the table has one key for both.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    default:
      return 0;
  }
}

/// A CCmdUI that sets a menu item or toolbar button.
class ActionCmdUI : public CCmdUI {
 public:
  explicit ActionCmdUI(QAction* action) : action_(action) {}
  // Passes on only what a handler set, so an item whose handler never spoke of a check does not
  // become checkable. Any nonzero check state shows as checked.
  void Apply() const {
    if (m_bEnableChanged) action_->setEnabled(m_bEnabled);
    if (m_bCheckChanged) {
      action_->setCheckable(true);
      action_->setChecked(m_nCheck != 0);
    }
  }

 private:
  QAction* action_;
};

}  // namespace

// --- FrameWindow ------------------------------------------------------------

FrameWindow::FrameWindow(CFrameWnd* frame) : frame_(frame) {
  setAttribute(Qt::WA_DeleteOnClose);
  // A filter on the application sees a key before the focused child does, but also sees the events
  // of every other window, which eventFilter must let through.
  qApp->installEventFilter(this);
}

FrameWindow::~FrameWindow() { qApp->removeEventFilter(this); }

// Sends status tips to the frame's message pane instead of QMainWindow's own handling. Qt sends an
// empty tip when the pointer leaves an item, and that brings the idle message back.
bool FrameWindow::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    frame_->SetMessageText(tip.isEmpty() ? frame_->IdleMessage() : FromQString(tip));
    return true;
  }
  return QMainWindow::event(event);
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
  // The accelerator table acts on keys meant for this window only.
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  // Qt hands a key to the native window object before the widget; the cast drops that first
  // delivery, so one press is not translated twice.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this || QApplication::activeModalWidget()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (event->type() == QEvent::ShortcutOverride) {
    // Keep the keys of the table from Qt's own shortcuts.
    if (frame_->FindAccelerator(key->key(), key->modifiers())) event->accept();
    // An accepted override makes Qt deliver the key as an ordinary KeyPress, which comes back
    // through this filter and runs the command below.
    return false;
  }
  // True swallows the key, so the focused widget never gets a key of the table; other keys reach
  // it as usual.
  return frame_->TranslateAccelerator(key->key(), key->modifiers());
}

// --- CFrameWnd --------------------------------------------------------------

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() { delete Detach(); }

bool CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Only a style of 0 gets the defaults. A caller's own style must include FWS_ADDTOTITLE if the
  // document's title is to show.
  if (cs.style == 0) cs.style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
  return true;
}

bool CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd*, CCreateContext* context) {
  CString strings;
  AfxLoadString(resourceId, strings);
  const int newline = strings.Find('\n');
  // The title is the string's first line: "Editor\nText" gives "Editor", and a string without a
  // newline is taken whole.
  m_strTitle = newline < 0 ? strings : strings.Left(newline);

  CREATESTRUCT cs;
  cs.style = style;
  cs.lpCreateParams = context;
  if (!PreCreateWindow(cs)) return false;
  // Read back after PreCreateWindow, since an override may change the style.
  m_dwStyle = cs.style;

  auto* window = new FrameWindow(this);
  Attach(window);
  const QIcon icon = AfxLoadIcon(static_cast<int>(resourceId));
  window->setWindowIcon(icon);
  // The first frame's icon is the application's: every window without an
  // icon of its own (boxes, file dialogs) shows it.
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(icon);
  window->resize(640, 480);
  if (const MENUTEMPLATE* menu = AfxFindMenu(static_cast<int>(resourceId))) BuildMenu(*menu);
  const std::span<const ACCEL> table = AfxFindAccelerators(static_cast<int>(resourceId));
  m_accelerators.assign(table.begin(), table.end());

  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    // The window goes; the frame object stays its creator's to delete.
    delete Detach();
    return false;
  }
  OnUpdateFrameTitle(true);
  // Menu and button states follow the handlers, as they change.
  auto* idle = new QTimer(window);
  // The timer belongs to the window and dies with it, so the captured frame pointer is not used
  // once the window is gone.
  QObject::connect(idle, &QTimer::timeout, window, [this] { UpdateAllCommandUI(); });
  idle->start(250);
  return true;
}

int CFrameWnd::OnCreate(CREATESTRUCT* cs) {
  auto* context = static_cast<CCreateContext*>(cs ? cs->lpCreateParams : nullptr);
  // A frame without a view class is no failure: it opens with no central widget. Only -1 makes
  // LoadFrame give up.
  if (!context || !context->m_pNewViewClass) return 0;
  std::unique_ptr<CView> view = CreateObjectAs<CView>(context->m_pNewViewClass);
  if (!view || !view->Create(this, AFX_IDW_PANE_FIRST, context->m_pCurrentDoc)) return -1;
  static_cast<QMainWindow*>(m_hWnd)->setCentralWidget(view->m_hWnd);
  SetActiveView(view.release());  // its window owns it now
  return 0;
}

void CFrameWnd::BuildMenu(const MENUTEMPLATE& menu) {
  auto* window = static_cast<QMainWindow*>(m_hWnd);
  QMenuBar* bar = window->menuBar();
  for (const MENUPOPUPTEMPLATE& popup : menu.popups) {
    QMenu* qmenu = bar->addMenu(ToQString(Texts::Tr(popup.text)));
    qmenu->setAccessibleName(AfxStripMnemonic(qmenu->title()));
    for (const MENUITEMTEMPLATE& item : popup.items) {
      if (!item.text) {
        qmenu->addSeparator();
        continue;
      }
      QAction* action = qmenu->addAction(ToQString(Texts::Tr(item.text)));
      const UINT id = item.id;
      SetActionCommand(action, id);
      // The tip comes back as a StatusTip event, which FrameWindow::event puts in the status bar.
      action->setStatusTip(ToQString(AfxLoadCommandTexts(id).prompt));
      QObject::connect(action, &QAction::triggered, window, [this, id] { SendMessage(WM_COMMAND, id); });
    }
    // Brings the items up to date just before they are seen, so menus need no part in the timer's
    // work.
    QObject::connect(qmenu, &QMenu::aboutToShow, window, [this, qmenu] {
      for (QAction* action : qmenu->actions())
        UpdateAction(action);
    });
    QObject::connect(qmenu, &QMenu::aboutToHide, window, [this] { SetMessageText(IdleMessage()); });
  }
}

void CFrameWnd::EnableDocking(DWORD style) {
  dockStyle_ = style & CBRS_ALIGN_ANY;
  auto* window = static_cast<QMainWindow*>(m_hWnd);
  window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
}

void CFrameWnd::DockControlBar(CControlBar* bar) {
  auto* toolbar = dynamic_cast<CToolBar*>(bar);
  if (!toolbar || !toolbar->toolBar()) return;
  DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
  // Narrows the bar's sides to those both frame and bar allow. With no side in common the mask is
  // CBRS_ALIGN_ANY and the bar's own style stands.
  align &= (dockStyle_ & toolbar->GetDockStyle()) ? (dockStyle_ & toolbar->GetDockStyle()) : CBRS_ALIGN_ANY;
  Qt::ToolBarArea area = Qt::TopToolBarArea;
  // The first side set wins, in this order. A bar styled for the top where only the left is
  // allowed has no bit remaining, and stays at the top by default.
  if (align & CBRS_ALIGN_TOP) {
    area = Qt::TopToolBarArea;
  } else if (align & CBRS_ALIGN_BOTTOM) {
    area = Qt::BottomToolBarArea;
  } else if (align & CBRS_ALIGN_LEFT) {
    area = Qt::LeftToolBarArea;
  } else if (align & CBRS_ALIGN_RIGHT) {
    area = Qt::RightToolBarArea;
  }
  static_cast<QMainWindow*>(m_hWnd)->addToolBar(area, toolbar->toolBar());
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const {
  for (CControlBar* bar : bars_) {
    if (static_cast<UINT>(bar->GetDlgCtrlID()) == id) return bar;
  }
  return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, bool show) {
  if (bar && bar->m_hWnd) bar->m_hWnd->setVisible(show);
}

bool CFrameWnd::OnBarCheck(UINT id) {
  CControlBar* bar = GetControlBar(id);
  // False leaves the command unhandled, so OnCmdMsg goes on to the application.
  if (!bar) return false;
  ShowControlBar(bar, !bar->m_hWnd->isVisible());
  return true;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui) {
  CControlBar* bar = GetControlBar(ui->m_nID);
  if (!bar) {
    ui->Enable(false);
    return;
  }
  ui->SetCheck(bar->m_hWnd && bar->m_hWnd->isVisible() ? 1 : 0);
}

// Writes to the first pane whose id is ID_SEPARATOR; without a status bar or such a pane the text
// is dropped.
void CFrameWnd::SetMessageText(const char* text) {
  if (auto* bar = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR))) {
    for (int i = 0; i < bar->GetCount(); ++i) {
      if (bar->GetItemID(i) == ID_SEPARATOR) {
        bar->SetPaneText(i, text);
        return;
      }
    }
  }
}

CString CFrameWnd::IdleMessage() const {
  CString text;
  AfxLoadString(AFX_IDS_IDLEMESSAGE, text);
  return text;
}

CDocument* CFrameWnd::GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::OnUpdateFrameTitle(bool addToTitle) {
  if (!m_hWnd) return;
  CString title = m_strTitle;
  CDocument* doc = GetActiveDocument();
  // A document titled "Notes" in a frame titled "Editor" gives "Notes - Editor"; if any of the
  // three conditions fails, the title is "Editor" alone.
  if (addToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc) title = doc->GetTitle() + " - " + m_strTitle.view();
  m_hWnd->setWindowTitle(ToQString(title));
}

void CFrameWnd::InitialUpdateFrame() {
  OnUpdateFrameTitle(true);
  SetMessageText(IdleMessage());
}

// The first to return true ends the search. State queries take this same path, so a view's handler
// overrides the frame's for both the command and its state.
bool CFrameWnd::OnCmdMsg(UINT id, UINT code, void* extra) {
  if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra)) return true;
  if (CWnd::OnCmdMsg(id, code, extra)) return true;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, code, extra);
}

void CFrameWnd::UpdateCommandUI(UINT id, CCmdUI* ui) {
  ui->m_nID = id;
  if (OnCmdMsg(id, CN_UPDATE_COMMAND_UI, ui)) return;
  // No update handler: enabled exactly when some handler takes the command.
  ui->Enable(OnCmdMsg(id, CN_COMMAND, AfxCommandQuery()));
}

void CFrameWnd::UpdateAction(QAction* action) {
  const UINT id = ActionCommand(action);
  // Separators and other actions without a command keep their state.
  if (id == 0) return;
  ActionCmdUI ui(action);
  UpdateCommandUI(id, &ui);
  ui.Apply();
}

void CFrameWnd::UpdateAllCommandUI() {
  if (auto* toolbar = dynamic_cast<CToolBar*>(GetControlBar(AFX_IDW_TOOLBAR))) {
    for (QAction* action : toolbar->buttons())
      UpdateAction(action);
  }
}

const ACCEL* CFrameWnd::FindAccelerator(int qtKey, Qt::KeyboardModifiers modifiers) const {
  const WORD vk = VirtualKeyOf(qtKey);
  if (vk == 0) return nullptr;
  BYTE held = 0;
  if (modifiers & Qt::ShiftModifier) held |= FSHIFT;
  if (modifiers & Qt::ControlModifier) held |= FCONTROL;
  if (modifiers & Qt::AltModifier) held |= FALT;
  for (const ACCEL& accel : m_accelerators) {
    // The modifiers must match exactly: Ctrl+Shift+S holds FSHIFT | FCONTROL and does not match an
    // entry for Ctrl+S. The keypad modifier is not compared, so a keypad digit counts as the plain
    // digit. Entries without FVIRTKEY are passed over.
    if ((accel.fVirt & FVIRTKEY) && accel.key == vk && (accel.fVirt & (FSHIFT | FCONTROL | FALT)) == held) {
      return &accel;
    }
  }
  return nullptr;
}

bool CFrameWnd::TranslateAccelerator(int qtKey, Qt::KeyboardModifiers modifiers) {
  const ACCEL* accel = FindAccelerator(qtKey, modifiers);
  if (!accel) return false;
  SendMessage(WM_COMMAND, accel->cmd);
  // The key counts as used whatever SendMessage returned.
  return true;
}

void CFrameWnd::PostNcDestroy() {
  // The application's pointer must be cleared before the frame deletes itself, or it would dangle.
  // The frame must therefore come from new, and nothing may touch it after this call.
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  delete this;
}

const MessageMap& CFrameWnd::GetThisMessageMap() {
  // Built on the first call and shared by all frames, with CWnd's map as its base. Both bars use
  // the same two handlers, which tell them apart by the command id, as it is also the bar's id.
  static const MessageMap map(&CWnd::GetThisMessageMap(),
                              {
                                  ON_WM_CREATE(&CFrameWnd::OnCreate),
                                  ON_COMMAND_EX(ID_VIEW_TOOLBAR, &CFrameWnd::OnBarCheck),
                                  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CFrameWnd::OnUpdateControlBarMenu),
                                  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck),
                                  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu),
                              });
  return map;
}
