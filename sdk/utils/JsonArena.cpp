#include "sdk/utils/JsonArena.h"

#include <algorithm>
#include <new>

namespace CobaltUtils::Detail {

namespace {
constexpr std::size_t ChunkHeaderBytes = 16;  // keeps the data 16-aligned
constexpr std::size_t LargestChunkGrowth = std::size_t{64} << 20;
}  // namespace

void* JsonArena::AllocateInNewChunk(std::size_t bytes) {
    const std::size_t dataBytes = std::max(bytes, _nextChunkBytes);
    auto* chunk = static_cast<Chunk*>(::operator new(ChunkHeaderBytes + dataBytes));
    chunk->previous = _newest;
    _newest = chunk;
    char* data = reinterpret_cast<char*>(chunk) + ChunkHeaderBytes;
    _next = data + bytes;
    _limit = data + dataBytes;
    // Each chunk at least as large as all before it: a document far larger than its text
    // suggested still needs only a logarithmic number of chunks.
    _nextChunkBytes = std::min(dataBytes * 2, std::max(dataBytes, LargestChunkGrowth));
    return data;
}

JsonArena::Chunks JsonArena::Release() noexcept {
    Chunk* chunks = _newest;
    _newest = nullptr;
    _next = _limit = nullptr;
    return chunks;
}

void JsonArena::FreeChunks(Chunks chunks) noexcept {
    auto* chunk = static_cast<Chunk*>(chunks);
    while (chunk) {
        Chunk* previous = chunk->previous;
        ::operator delete(chunk);
        chunk = previous;
    }
}

}  // namespace CobaltUtils::Detail
