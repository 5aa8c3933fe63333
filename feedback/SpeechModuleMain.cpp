// The recogniser module: pocketsphinx behind feedback::speech::Recogniser. Loaded only when an
// analysis first needs it, since pocketsphinx brings BLAS/LAPACK and gfortran along.
#include "SpeechModule.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <memory>

namespace feedback::speech {
namespace {

constexpr int kFramesPerSecond = 100; // pocketsphinx's default frame rate

bool IsFiller(const char *word)
{
    // <s>, </s>, <sil>, [NOISE], ++GARBAGE++ ...
    return !word || word[0] == '<' || word[0] == '[' || word[0] == '+';
}

std::string PlainWord(const char *word)
{
    std::string text(word);
    const auto paren = text.find('(');
    if (paren != std::string::npos && paren > 0)
        text.resize(paren);
    return text;
}

struct DecoderDeleter {
    void operator()(ps_decoder_t *decoder) const { ps_free(decoder); }
};

class PocketSphinx final : public Recogniser {
public:
    Recognition Recognise(const Models &models, const int16_t *samples, std::size_t count,
                          const std::vector<std::pair<std::size_t, std::size_t>> &stretches,
                          const std::atomic<bool> *stop) override
    {
        Recognition result;
        // Loading the model takes a good part of a second: not started, nor used, once stopped.
        const auto stopped = [&] {
            if (!stop || !stop->load())
                return false;
            result.error = "stopped";
            return true;
        };
        if (stopped())
            return result;
        const std::string hmm = models.acousticModel;
        const std::string base = hmm.substr(0, hmm.find_last_of('/'));
        const std::string lm = models.languageModel.empty() ? base + "/en-us.lm.bin" : models.languageModel;
        const std::string dict = models.dictionary.empty() ? base + "/cmudict-en-us.dict" : models.dictionary;
        // cmd_ln_init keeps its own copies of the strings; the decoder takes the configuration.
        cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(),
                                       "-dict", dict.c_str(), "-logfn", "/dev/null", "-samprate", "16000",
                                       static_cast<const char *>(nullptr));
        if (!config) {
            result.error = "the recogniser's settings were refused";
            return result;
        }
        std::unique_ptr<ps_decoder_t, DecoderDeleter> decoder(ps_init(config));
        cmd_ln_free_r(config);
        if (!decoder) {
            result.error = "the recogniser could not load its model (" + hmm + ")";
            return result;
        }
        if (stopped())
            return result;
        for (const auto &[begin, end] : stretches) {
            if (begin >= end || end > count)
                continue;
            if (ps_start_utt(decoder.get()) < 0) {
                result.error = "the recogniser could not start an utterance";
                return result;
            }
            // Exact digital silence (zeros) upsets the recogniser's energy features: a faint
            // fixed noise of one step is added to its copy of the samples.
            std::vector<int16_t> chunk(samples + begin, samples + end);
            uint32_t state = 12345;
            for (int16_t &sample : chunk) {
                state = state * 1664525u + 1013904223u;
                const int noise = int(state >> 30) - 1; // -1, 0, 1 or 2
                sample = int16_t(std::clamp(int(sample) + noise, -32768, 32767));
            }
            // In pieces of a second, so that a stop is seen soon.
            constexpr std::size_t kPiece = 16000;
            for (std::size_t at = 0; at < chunk.size(); at += kPiece) {
                if (stop && stop->load()) {
                    ps_end_utt(decoder.get());
                    result.error = "stopped";
                    return result;
                }
                ps_process_raw(decoder.get(), chunk.data() + at, std::min(kPiece, chunk.size() - at), FALSE, FALSE);
            }
            ps_end_utt(decoder.get());
            const int offsetMs = int(begin * 1000 / 16000);
            for (ps_seg_t *seg = ps_seg_iter(decoder.get()); seg; seg = ps_seg_next(seg)) {
                const char *word = ps_seg_word(seg);
                if (IsFiller(word))
                    continue;
                int startFrame = 0, endFrame = 0;
                ps_seg_frames(seg, &startFrame, &endFrame);
                result.words.push_back({PlainWord(word), offsetMs + startFrame * 1000 / kFramesPerSecond,
                                        offsetMs + (endFrame + 1) * 1000 / kFramesPerSecond});
            }
        }
        result.ok = true;
        return result;
    }
};

} // namespace
} // namespace feedback::speech

extern "C" __attribute__((visibility("default"))) void *orvik_speech_module()
{
    static feedback::speech::PocketSphinx recogniser;
    return static_cast<feedback::speech::Recogniser *>(&recogniser);
}
