// The engine's side of movie decoding: the module tovel_movie
// (MovieDecoderFfmpeg.cpp) is loaded when a movie is first opened and every
// decoder comes from it.
#include "platform/MovieDecoder.h"

#include "platform/DynamicLibrary.h"

namespace platform {

std::unique_ptr<MovieDecoder> MovieDecoder::Open(const char* path, const std::function<void(int*, int*)>& fitSize,
                                                 OpenFailure* failure) {
    static std::string loadError;
    static const MovieModule* module = [] {
        auto entry = reinterpret_cast<MovieModuleEntry>(LoadModuleEntry(kMovieModuleName, kMovieModuleEntry, &loadError));
        return entry ? entry() : nullptr;
    }();
    if (!module) {
        failure->step = OpenStep::kModule;
        failure->text = loadError + " Movies are not played.";
        return nullptr;
    }
    return module->open(path, fitSize, failure);
}

}  // namespace platform
