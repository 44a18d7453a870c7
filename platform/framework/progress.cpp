#include "framework/progress.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <cstdlib>

#include "framework/busy.h"

const CRuntimeClass CProgressCtrl::runtimeClass{"CProgressCtrl", nullptr, &CWnd::runtimeClass};

namespace {
constexpr int kScale = 10000;  // the bar's own resolution
}

ProgressBarWidget::ProgressBarWidget(QWidget* parent, bool clientEdge) : QProgressBar(parent), clientEdge_(clientEdge) {
  setRange(0, kScale);
  setValue(0);
  setTextVisible(false);
}

void ProgressBarWidget::SetPosition(int position) {
  if (low_ <= high_) position = std::clamp(position, low_, high_);
  position_ = position;
  Show();
}

void ProgressBarWidget::Show() {
  if (marquee_) return;
  int value = 0;
  if (high_ > low_) {
    const long long done = static_cast<long long>(position_) - low_;
    const long long span = static_cast<long long>(high_) - low_;
    value = static_cast<int>(std::clamp<long long>(done * kScale / span, 0, kScale));
  }
  if (value == this->value()) return;
  // QProgressBar repaints at once on every visible change, and formats its
  // text and tells accessibility on every change: a change smaller than a
  // pixel of the bar waits until the changes add up to one.
  const long long pixels = std::max(1, contentsRect().width());
  const bool end = value == 0 || value == kScale;
  if (!end && std::abs(value - this->value()) * pixels < kScale) return;
  // Painted when events are next handled, not at once: a synchronous
  // repaint per pixel costs a long copy more than its bytes do.
  setUpdatesEnabled(false);
  setValue(value);
  setUpdatesEnabled(true);
  AfxPumpWhileBusy();
}

void ProgressBarWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  if (clientEdge_) {
    constexpr int edge = 2;
    qDrawWinPanel(&painter, rect(), palette(), true);
    option.rect = rect().adjusted(edge, edge, -edge, -edge);
  }
  // An empty bar is its groove alone: the style would draw the edge of a
  // chunk of no width, a sliver like a text cursor.
  const bool empty = !marquee_ && value() <= minimum();
  style()->drawControl(empty ? QStyle::CE_ProgressBarGroove : QStyle::CE_ProgressBar, &option, &painter, this);
}

bool ProgressBarWidget::ClassProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case PBM_SETRANGE32:
      low_ = static_cast<int>(wParam);
      high_ = static_cast<int>(lParam);
      SetPosition(position_);
      *result = 0;
      return true;
    case PBM_SETMARQUEE:
      if ((wParam != 0) != marquee_) {
        marquee_ = wParam != 0;
        // A range of 0 … 0 is the toolkit's busy bar; leaving it, the bar
        // shows the position again at once.
        setRange(0, marquee_ ? 0 : kScale);
        if (!marquee_) setValue(0);
        Show();
      }
      *result = 1;
      return true;
    case PBM_SETPOS:
      *result = position_;
      SetPosition(static_cast<int>(wParam));
      return true;
    default:
      return false;
  }
}
