// A drop of addresses on a widget, as a file manager makes it.
#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

/// Drags addresses onto the middle of widget and drops them there, with the
/// addresses as text too, as file managers give them. Returns whether the
/// drag was taken. What the drop does after it is delivered is left to the
/// event loop.
inline bool DropOn(QWidget* widget, const std::vector<std::string>& addresses) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& address : addresses)
    urls.push_back(QUrl(QString::fromStdString(address)));
  data.setUrls(urls);
  // File managers give the addresses as text too, which a field would take.
  data.setText(QString::fromStdString(addresses.empty() ? std::string() : addresses.front()));
  const QPoint at = widget->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  return true;
}
