#include "engine/prefs/PrefsStorage.h"

namespace Engine::PrefsStorage {

// SQLite has already written and synced the file: nothing more to do.
void Committed(const std::filesystem::path& /*file*/) noexcept {}

}  // namespace Engine::PrefsStorage
