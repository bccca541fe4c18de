#pragma once
// Where a committed save of the preference store goes beyond its file: one backend per
// platform. On the desktop the file is the storage (native/PrefsStorageDisk.cpp); in the browser
// the file lives in memory and each commit is copied to IndexedDB (web/PrefsStorageIndexedDb.cpp),
// which the page loaded into the same folder before the game started.

#include <filesystem>

namespace Engine::PrefsStorage {

// After a commit of the store at `file` (its transaction ended and the WAL was checkpointed).
void Committed(const std::filesystem::path& file) noexcept;

}  // namespace Engine::PrefsStorage
