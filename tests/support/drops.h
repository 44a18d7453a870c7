// A drop of addresses on a widget, as a file manager makes it.
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <string>
#include <vector>

/// What the widget told the source of a drag.
struct DropReply {
  bool taken = false;                        ///< the drag was accepted
  Qt::DropAction action = Qt::IgnoreAction;  ///< what the drop is reported to the source as
};

/// Drags addresses onto the middle of widget and drops them there, as a file
/// manager gives them: each written as it stands (percent escapes and all)
/// in the text/uri-list, and the first as text too, offering actions.
/// Returns what the widget answered. What the drop does after it is
/// delivered is left to the event loop.
inline DropReply DropWith(QWidget* widget, const std::vector<std::string>& addresses, Qt::DropActions actions) {
  QMimeData data;
  QByteArray list;
  for (const std::string& address : addresses)
    list += QByteArray::fromStdString(address) + "\r\n";
  data.setData(QStringLiteral("text/uri-list"), list);
  // File managers give the addresses as text too, which a field would take.
  data.setText(QString::fromStdString(addresses.empty() ? std::string() : addresses.front()));
  const QPoint at = widget->rect().center();
  const Qt::DropAction proposed = (actions & Qt::CopyAction) ? Qt::CopyAction : Qt::MoveAction;
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  enter.setDropAction(proposed);
  QApplication::sendEvent(widget, &enter);
  if (!enter.isAccepted()) return {};
  QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
  drop.setDropAction(proposed);
  QApplication::sendEvent(widget, &drop);
  return {drop.isAccepted(), drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction};
}

/// A drop that offers a copy, as most sources do. Returns whether the drag was taken.
inline bool DropOn(QWidget* widget, const std::vector<std::string>& addresses) {
  return DropWith(widget, addresses, Qt::CopyAction).taken;
}
