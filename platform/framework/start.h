// The start of the toolkit, which ends the program in one line where there
// is no display.
#pragma once

#include <QApplication>
#include <memory>

/// Makes the program's QApplication over argc and argv, which must outlive
/// it. When the toolkit can show no window (no display, or one that cannot
/// be opened), the program ends there with status 1 after one line on
/// standard error, "<program>: no display to show windows on: <why>",
/// instead of the toolkit's own lines and abort. The toolkit's other
/// messages of its start are shown after it, as they would have been.
std::unique_ptr<QApplication> AfxStartApplication(int& argc, char** argv);
