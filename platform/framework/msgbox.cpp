#include "framework/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "framework/cwnd.h"
#include "framework/qt_text.h"

namespace {

MessageBoxHandler& CurrentHandler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

int ShowMessageBox(const CWnd* owner, const char* text, const char* caption, UINT type) {
  MessageBoxRequest request;
  request.owner = owner;
  request.text = text;
  request.caption = caption ? caption : "Error";
  request.type = type;
  const MessageBoxHandler& handler = CurrentHandler();
  return handler ? handler(request) : QtMessageBox(request);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(CurrentHandler());
  CurrentHandler() = std::move(handler);
  return previous;
}

int QtMessageBox(const MessageBoxRequest& request) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return IDCANCEL;
  const HWND ownerWindow = request.owner ? request.owner->GetSafeHwnd() : nullptr;
  QMessageBox box(ownerWindow);
  box.setIcon(QMessageBox::NoIcon);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(ToQString(request.caption));
  box.setText(ToQString(request.text));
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
  // Escape and the close box answer Cancel where there is one, else OK.
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].result == IDCANCEL) box.setEscapeButton(buttons[i]);
  }
  if (choices.size() == 1) box.setEscapeButton(buttons.front());

  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (buttons[i] == clicked) return choices[i].result;
  }
  return (request.type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}
