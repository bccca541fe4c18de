#pragma once
// The blocks a read JSON document lives in (internal to the JSON reader and its value tree).
//
// The reader carves every string and container of one document out of a few large chunks by
// bumping a pointer; the chunks are freed together when the document's root goes. The first chunk
// is sized from the length of the text, so a typical document needs one or two.

#include <cstddef>
#include <cstdint>

namespace CobaltUtils::Detail {

class JsonArena {
public:
    // Handle to all chunks of an arena that gave them up; FreeChunks frees them.
    using Chunks = void*;

    explicit JsonArena(std::size_t firstChunkBytes) noexcept : _nextChunkBytes(firstChunkBytes) {}
    ~JsonArena() { FreeChunks(_newest); }
    JsonArena(const JsonArena&) = delete;
    JsonArena& operator=(const JsonArena&) = delete;

    // Bytes must be a multiple of 8; the result is 8-aligned. Throws std::bad_alloc.
    void* Allocate(std::size_t bytes) {
        if (static_cast<std::size_t>(_limit - _next) < bytes) return AllocateInNewChunk(bytes);
        void* result = _next;
        _next += bytes;
        return result;
    }

    // The free bytes of the current chunk, for a string of yet unknown length written in place;
    // Commit then keeps the first bytes of them (a multiple of 8, at most Room()).
    [[nodiscard]] char* Top() const noexcept { return _next; }
    [[nodiscard]] std::size_t Room() const noexcept { return static_cast<std::size_t>(_limit - _next); }
    void Commit(std::size_t bytes) noexcept { _next += bytes; }

    // Hands every chunk over to the caller (the root value of the document).
    [[nodiscard]] Chunks Release() noexcept;
    static void FreeChunks(Chunks chunks) noexcept;

private:
    struct Chunk {
        Chunk* previous;
    };

    void* AllocateInNewChunk(std::size_t bytes);

    char* _next = nullptr;
    char* _limit = nullptr;
    Chunk* _newest = nullptr;
    std::size_t _nextChunkBytes;
};

}  // namespace CobaltUtils::Detail
