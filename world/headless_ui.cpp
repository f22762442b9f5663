/*
 * Turns message boxes and log entries into trace lines, each text quoted by itself so that blanks
 * inside it don't blur the fields.
 */
#include "world/headless_ui.h"

namespace rovanta {

void HeadlessUi::MessageBox(const std::string& caption, const std::string& text) {
  trace_.Write("msgbox", Quote(caption) + " " + Quote(text));
}

void HeadlessUi::LogEntryAdded(const std::string& source, const std::string& name,
                               const std::string& message) {
  trace_.Write("log", Quote(source) + " " + Quote(name) + " " + Quote(message));
}

}  // namespace rovanta
