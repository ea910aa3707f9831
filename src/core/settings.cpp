/*
 * Reads and replaces the settings held in the program-wide record; CommitSettings stores the copy
 * before it emits settingsChanged, so a directly connected slot that calls settings() already gets
 * the new values.
 */
#include "core/settings.h"

#include "core/state.h"

namespace core {

Settings::Settings() {
    for (int i = 0; i < kViewerCount; ++i) viewers[i] = QString::fromUtf16(kViewerFields[i].initial);
}

int CompressionChoice(int level) { return level >= 0 && level <= 4 ? level : -1; }

SettingsNotifier& settingsNotifier() {
    static SettingsNotifier notifier;
    return notifier;
}

const Settings& settings() { return G().settings; }

void CommitSettings(const Settings& s) {
    G().settings = s;
    emit settingsNotifier().settingsChanged(G().settings);
}

SessionOptions& session() { return G().session; }

}  // namespace core
