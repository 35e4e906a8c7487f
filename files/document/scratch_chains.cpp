// Scratch copies of item data: each copy is a chain of its own on the purge
// stream of the story scratch file, holding one length-prefixed block, and
// its reference is minus the chain's first block.
#include <set>

#include "files/document/block_stream.h"
#include "text/model_services_text.h"
#include "text/scratch_file.h"

namespace {

struct ScratchCopies {
    std::set<std::int32_t> live;  // first blocks of the chains written
    std::int32_t writesLeft = -1;
};

ScratchCopies& Copies() {
    static ScratchCopies copies;
    return copies;
}

}  // namespace

void FailScratchWritesAfter(std::int32_t successes) { Copies().writesLeft = successes; }

std::int16_t WriteScratchCopy(Handle data, std::int32_t* reference) {
    ScratchCopies& copies = Copies();
    if (copies.writesLeft == 0) return -34;
    if (copies.writesLeft > 0) copies.writesLeft--;
    // The file is made at start-up; code run without start-up gets it here.
    if (StoryScratchFile == 0) {
        const std::int16_t error = CreateScratchFiles();
        if (error) return error;
    }
    ChainWriteMark mark{};
    std::int32_t chain = 0;
    std::int16_t error = BeginChainWrite(kPurgeStream, &mark, &chain);
    if (error) return error;
    error = WriteBlockStreamHandle(kPurgeStream, data);
    const std::int16_t endError = EndChainWrite(kPurgeStream, mark);
    if (!error) error = endError;
    if (error) {
        FreeBlockChain(-chain, 1);
        return error;
    }
    copies.live.insert(-chain);
    *reference = chain;
    return 0;
}

Handle ReadScratchCopy(std::int32_t reference) {
    if (reference >= 0 || !Copies().live.count(-reference)) return kNoHandle;
    const BlockStreamState saved = BlockStreams[kPurgeStream];
    Handle out = kNoHandle;
    if (SeekBlockStream(kPurgeStream, -reference) == 0) ReadBlockStreamHandle(kPurgeStream, &out);
    BlockStreams[kPurgeStream] = saved;
    PositionedStream = -1;
    return out;
}

void FreeScratchCopy(std::int32_t reference) {
    if (reference >= 0 || !Copies().live.erase(-reference)) return;
    FreeBlockChain(-reference, 1);
}

std::int32_t CountScratchCopies() { return static_cast<std::int32_t>(Copies().live.size()); }
