/*
 * Reads WAV files whole into memory, walks their RIFF chunks to find the format and the sample
 * data, and turns the result into mixer voices. ParseWaveData does the chunk walk over a byte
 * buffer. MapWaveFile reads the file, parses it, and clips a data chunk that runs past the end of
 * the file. LoadVoice builds on these: it rejects formats the mixer cannot take and sends MIDI
 * files to the synthesizer. SoundObject keeps one parsed file alive and holds several static
 * voices built over its data, handing them out in turn so that a sound can overlap itself.
 */
#include "media/WaveFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/MidiFile.h"
#include "platform/MidiSynth.h"

namespace {

// Little-endian reads. The top byte is cast to unsigned before the 24-bit shift, so a high bit of
// 1 cannot overflow the promoted int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads a format chunk of n bytes; false when it is too short for its kind or
// its values cannot describe sound.
bool ReadFormat(const uint8_t* p, uint32_t n, WaveFormat& f) {
    // The first 14 bytes cover the tag through the block align. Bits per sample and extra size are
    // read only when the chunk is long enough; otherwise they stay zero from the reset below.
    if (n < 14) return false;
    f = WaveFormat{};
    f.formatTag = Le16(p);
    f.channels = Le16(p + 2);
    f.samplesPerSecond = Le32(p + 4);
    f.averageBytesPerSecond = Le32(p + 8);
    f.blockAlign = Le16(p + 12);
    if (n >= 16) f.bitsPerSample = Le16(p + 14);
    if (n >= 18) f.extraSize = Le16(p + 16);
    // A non-PCM format needs only a channel count and a rate to pass.
    if (f.formatTag != kWaveFormatPcm) return f.channels != 0 && f.samplesPerSecond != 0;
    // The PCM block align must equal channels times whole bytes per sample. For example, 2
    // channels at 12 bits need (12+7)/8 = 2 bytes each, so the block align must be 4.
    return n >= 16 && f.channels != 0 && f.samplesPerSecond != 0 && f.bitsPerSample != 0 &&
           f.blockAlign == f.channels * ((f.bitsPerSample + 7) / 8);
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    // A null path fails at once, without a call to fopen.
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    bytes.clear();
    // The file is appended in 64 KiB pieces until fread returns 0. The ferror check then tells a
    // read error apart from a normal end of file.
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The mixer takes 8- and 16-bit PCM with one or two channels.
bool MixerTakes(const WaveFormat& f) {
    // A zero channel count cannot reach this check, because ReadFormat already rejects it.
    return f.formatTag == kWaveFormatPcm && (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.channels <= 2;
}

// The status is set to ok first. dataSize is written only on the static-voice path, or by
// LoadMidiVoice on the MIDI path.
std::unique_ptr<platform::SoundVoice> LoadVoice(platform::SoundOutput& output, const char* path,
                                                uint32_t* dataSize, int32_t* status, bool spatial) {
    WaveFile file;
    *status = kWaveOk;
    // MapWaveFile fills file.bytes before it parses them. The bytes of a file that is not RIFF are
    // therefore still here to be tested for MIDI data. A file that cannot be read reports
    // CannotOpen, so it never reaches the MIDI test.
    if (!MapWaveFile(path, file, status)) {
        // A MIDI file sounds through the synthesizer, started only now.
        if (*status == kWaveNotRiff && platform::IsMidiData(file.bytes.data(), file.bytes.size())) {
            *status = kWaveOk;
            // The path is handed on again, not the bytes already read.
            return LoadMidiVoice(output, path, spatial, dataSize, status);
        }
        return nullptr;
    }
    const WaveFormat& f = file.format;
    if (!MixerTakes(f)) {
        *status = kWaveNotPcm;
        return nullptr;
    }
    *dataSize = file.dataSize;
    // The voice is built over file.data, which points into the bytes of this local WaveFile.
    auto voice = platform::SoundVoice::CreateStatic(output, f.Pcm(), file.data, file.dataSize, spatial);
    // When a spatial voice cannot be made, there is exactly one retry without spatialisation.
    if (!voice && spatial) voice = platform::SoundVoice::CreateStatic(output, f.Pcm(), file.data, file.dataSize, false);
    return voice;
}

}  // namespace

// Any of the output pointers may be null. A null format or data pointer counts as already found,
// so a caller can search for just one of the two chunks.
bool ParseWaveData(const uint8_t* bytes, size_t size, WaveFormat* format, const uint8_t** data,
                   uint32_t* dataSize, int32_t* status) {
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        if (status) *status = kWaveNotRiff;
        return false;
    }
    // The walk ends at the smaller of the buffer size and the RIFF length plus its 8-byte header.
    // For example, a RIFF size of 100 in a 1000-byte buffer ends the walk at 108.
    size_t end = std::min<size_t>(size, 8 + static_cast<size_t>(Le32(bytes + 4)));
    bool haveFormat = !format, haveData = !data;
    size_t at = 12;
    while (at + 8 <= end) {
        const uint8_t* chunk = bytes + at;
        uint32_t chunkSize = Le32(chunk + 4);
        size_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && format) {
            // A format chunk that runs past the buffer, or that fails ReadFormat, ends the walk as
            // a failure. A data chunk may run past the buffer; MapWaveFile clips it later.
            if (chunkSize > size - body || !ReadFormat(bytes + body, chunkSize, *format)) break;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && data) {
            *data = bytes + body;
            if (dataSize) *dataSize = chunkSize;
            haveData = true;
        }
        // The function returns as soon as both chunks are found, so any chunks after them are
        // never examined.
        if (haveFormat && haveData) return true;
        // Chunk bodies are padded to an even length. The sum is done in 64 bits so that a huge
        // declared size cannot wrap. For example, a chunk at 12 with size 17 gives next =
        // 12+8+17+1 = 38.
        uint64_t next = body + static_cast<uint64_t>(chunkSize) + (chunkSize & 1);
        if (next > end) break;
        at = static_cast<size_t>(next);
    }
    if (status) *status = kWaveNotRiff;
    return false;
}

bool MapWaveFile(const char* path, WaveFile& file, int32_t* status) {
    if (!ReadWholeFile(path, file.bytes)) {
        *status = kWaveCannotOpen;
        return false;
    }
    if (!ParseWaveData(file.bytes.data(), file.bytes.size(), &file.format, &file.data, &file.dataSize, status))
        return false;
    // present is the number of bytes from the start of the data chunk to the end of the buffer.
    size_t present = file.bytes.size() - static_cast<size_t>(file.data - file.bytes.data());
    // For example, a declared 5000 bytes with only 3000 present becomes 3000, with status
    // Truncated, and the result is still true.
    if (file.dataSize > present) {
        file.dataSize = static_cast<uint32_t>(present);
        *status = kWaveTruncated;
    }
    return true;
}

std::unique_ptr<platform::SoundVoice> LoadWaveBuffer(platform::SoundOutput& output, const char* path,
                                                     uint32_t* dataSize, int32_t* status) {
    return LoadVoice(output, path, dataSize, status, false);
}

std::unique_ptr<platform::SoundVoice> LoadWave3DBuffer(platform::SoundOutput& output, const char* path,
                                                       uint32_t* dataSize, int32_t* status) {
    return LoadVoice(output, path, dataSize, status, true);
}

std::unique_ptr<platform::SoundVoice> DSSetupSoundBuffer(platform::SoundOutput& output, int samplesPerSecond,
                                                         int channels, int bitsPerChannel, double seconds,
                                                         uint32_t* bufferBytes, bool spatial) {
    platform::PcmFormat format{channels, samplesPerSecond, bitsPerChannel};
    // Adding 0.5 before the later truncation rounds to the nearest byte.
    double bytes = static_cast<double>(format.BytesPerSecond()) * seconds + 0.5;
    // The negated test also rejects NaN. A size of zero, a negative size, or more than 2^31-1
    // bytes returns null and leaves bufferBytes untouched.
    if (!(bytes >= 1) || bytes > 0x7fffffff) return nullptr;
    *bufferBytes = static_cast<uint32_t>(bytes);
    return platform::SoundVoice::CreateStream(output, format, *bufferBytes, spatial);
}

// The file is mapped once into the object, and later copies are built from that kept data. The
// first voice, however, goes through LoadWaveBuffer, which reads the file again.
std::unique_ptr<SoundObject> SoundObject::Create(platform::SoundOutput& output, const char* path, int copies,
                                                 int32_t* status) {
    int32_t ignored = kWaveOk;
    if (!status) status = &ignored;
    *status = kWaveOk;
    if (copies < 1) return nullptr;
    std::unique_ptr<SoundObject> object(new SoundObject);
    // A true return may still carry Truncated in *status, and that status is kept.
    if (!MapWaveFile(path, object->file_, status)) return nullptr;
    if (!MixerTakes(object->file_.format)) {
        *status = kWaveNotPcm;
        return nullptr;
    }
    uint32_t dataSize = 0;
    int32_t loadStatus = kWaveOk;
    auto first = LoadWaveBuffer(output, path, &dataSize, &loadStatus);
    if (!first) {
        // loadStatus replaces *status only when it reports a problem, so a truncation seen by
        // MapWaveFile survives a clean second load.
        if (loadStatus != kWaveOk) *status = loadStatus;
        return nullptr;
    }
    object->voices_.push_back(std::move(first));
    const WaveFile& file = object->file_;
    // A copy that fails both ways is dropped without notice, so Copies() can be smaller than
    // requested.
    for (int i = 1; i < copies; ++i) {
        auto copy = platform::SoundVoice::CreateStatic(output, file.format.Pcm(), file.data, file.dataSize, false);
        if (!copy) copy = LoadWaveBuffer(output, path, &dataSize, &loadStatus);
        if (copy) object->voices_.push_back(std::move(copy));
    }
    return object;
}

// Round-robin: current_ stays on a silent voice; otherwise it moves one step. If that voice also
// plays, it is stopped and rewound, which cuts its sound. With one voice, the modulo brings
// current_ back to the same voice.
platform::SoundVoice* SoundObject::GetFreeBuffer() {
    if (voices_.empty()) return nullptr;
    platform::SoundVoice* voice = voices_[current_].get();
    if (!voice->IsPlaying()) return voice;
    current_ = (current_ + 1) % voices_.size();
    voice = voices_[current_].get();
    if (voice->IsPlaying()) {
        voice->Stop();
        voice->SetPlayCursor(0);
    }
    return voice;
}

bool SoundObject::Play(bool loop) {
    if (loop && voices_.size() > 1) return false;
    platform::SoundVoice* voice = GetFreeBuffer();
    if (!voice) return false;
    voice->Play(loop);
    return true;
}

void SoundObject::Stop() {
    for (auto& voice : voices_) {
        voice->Stop();
        voice->SetPlayCursor(0);
    }
}

// A linear scan of a static table; the first matching code wins. The returned texts are string
// literals, so they stay valid for the whole program.
const char* DSErrorText(int32_t result) {
    struct Entry {
        int32_t code;
        const char* text;
    };
    static const Entry kTexts[] = {
        {DSERR_ALLOCATED,
         "DSERR_ALLOCATED (The request failed because resources, such as a priority level, were already in use "
         "by another caller.)"},
        {DSERR_CONTROLUNAVAIL,
         "DSERR_CONTROLUNAVAIL (The control (volume, pan, and so forth) requested by the caller is not available. )"},
        {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM (An invalid parameter was passed to the returning function.)"},
        {DSERR_INVALIDCALL, "DSERR_INVALIDCALL (This function is not valid for the current state of this object.)"},
        {DSERR_GENERIC, "DSERR_GENERIC (An undetermined error occurred inside the DirectSound subsystem.)"},
        {DSERR_PRIOLEVELNEEDED,
         "DSERR_PRIOLEVELNEEDED (The caller does not have the priority level required for the function to "
         "succeed.)"},
        {DSERR_OUTOFMEMORY,
         "DSERR_OUTOFMEMORY (The DirectSound subsystem could not allocate sufficient memory to complete the "
         "caller's request.)"},
        {DSERR_BADFORMAT, "DSERR_BADFORMAT (The specified wave format is not supported.)"},
        {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED (The function called is not supported at this time.)"},
        {DSERR_NODRIVER, "DSERR_NODRIVER (No sound driver is available for use.)"},
        {DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED (The object is already initialized.)"},
        {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION (The object does not support aggregation.)"},
        {DSERR_BUFFERLOST, "DSERR_BUFFERLOST (The buffer memory has been lost and must be restored.)"},
        {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO (This value is obsolete and is not used.)"},
        {DSERR_UNINITIALIZED,
         "DSERR_UNINITIALIZED (The IDirectSound::Initialize method has not been called or has not been called "
         "successfully before other methods were called.)"},
    };
    for (const Entry& e : kTexts)
        if (e.code == result) return e.text;
    return "Unknown HRESULT (Look into the Documentation)";
}
