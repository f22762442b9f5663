// rovanta's options for development (the program itself takes none): a
// measure of the CPU share while waiting, and a screenshot for the README.
#pragma once

#include <QString>

namespace rovanta {

class Program;
class QtLoop;
class QtUi;
class StandinClient;
class StandinWindow;

// After the greeting, switches on message idle and the answering machine,
// measures the CPU share while waiting for `seconds`, prints it with the
// resident memory, and quits.
void StartIdleCpuMeasure(QtLoop& loop, Program& program, double seconds);

// Once the greeting is over and someone has answered it, saves a picture of
// the screen around both windows to `file` and quits (1 if it could not).
void StartScreenshot(QtLoop& loop, StandinClient& client, QtUi& ui, StandinWindow& standin,
                     const QString& file);

}  // namespace rovanta
