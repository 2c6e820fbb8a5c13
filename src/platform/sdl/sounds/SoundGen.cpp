// kestrix_soundgen: synthesizes the game's sound effects and music loops at build
// time from the recipes in content/sounds, as 16-bit mono WAV files.
//
//   kestrix_soundgen EFFECTS.json MUSIC.json CONTENT.json OUT_DIR
//
// Effects are layers of tones and noise with an attack and a release. A music loop
// is a chord progression played by a bass, a pad, a melody and drums; it is mixed
// circularly, so its tails wrap to the start and the loop has no seam. Every city of
// the content gets a loop: its own recipe, or one derived from its name.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
// Unit of the phase used below is one cycle, so this constant is needed just for sines and the
// filter. Music is rendered at half the effects' rate, and each buffer must be written with the
// rate it was filled at, or its pitch and length change.
constexpr double PI = 3.14159265358979323846;
constexpr int EFFECT_RATE = 44100;
constexpr int MUSIC_RATE = 22050;

// ---- wave files ---------------------------------------------------------------------

void Put16(std::ofstream& out, uint16_t v) {
    out.put(char(v & 255)).put(char(v >> 8));
}
// The low half goes first, since WAV numbers are little-endian: 0x00010002 is written as the bytes
// 02 00 01 00.
void Put32(std::ofstream& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}

bool WriteWav(const std::filesystem::path& file, const std::vector<float>& samples, int rate) {
    // Creates the missing parent folders, as a stream cannot. A failure here throws and ends in
    // main's handler.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the header's 44 minus 8, plus the sample
    // data.
    Put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, uint32_t(rate));
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono and must change together with it.
    Put32(out, uint32_t(rate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, bytes);
    // Clamping comes before the conversion so that a loud mix cannot overflow 16 bits. A sample of
    // 1.0 becomes 32000 and one of 0.8 becomes 25600.
    for (float s : samples)
        Put16(out, uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32000.0f))));
    // A failed open leaves the stream in its failed state through all the writes, so one test at
    // the end reports it.
    return bool(out);
}

// Scales the loudest sample to `peak`.
void Normalize(std::vector<float>& samples, float peak) {
    float top = 0;
    for (float s : samples) top = std::max(top, std::fabs(s));
    // A silent buffer stays as it is, which avoids dividing by zero. Otherwise quiet sounds are
    // raised as well as loud ones lowered: a top of 0.5 with a peak of 0.8 multiplies by 1.6.
    if (top > 0) {
        for (float& s : samples) s *= peak / top;
    }
}

// ---- oscillators --------------------------------------------------------------------

double Wave(const std::string& kind, double phase, std::mt19937& noise) {
    // Position within the current cycle, from 0 up to 1, so the caller can let the phase grow
    // without limit.
    const double f = phase - std::floor(phase);
    if (kind == "square") return f < 0.5 ? 0.8 : -0.8;
    // Runs from 1 at the start of the cycle through 0 at a quarter to -1 at the half, then back.
    if (kind == "triangle") return 4 * std::fabs(f - 0.5) - 1;
    if (kind == "saw") return 2 * f - 1;
    // Ignores the phase and takes a fresh random value, so each noise sample advances the caller's
    // generator.
    if (kind == "noise") return std::uniform_real_distribution<double>(-1, 1)(noise);
    // Also reached by unknown wave names, which therefore sound as a sine.
    return std::sin(2 * PI * f);
}

// Attack, then a hold, then an exponential-looking release to silence.
double Envelope(double t, double length, double attack, double release) {
    if (t < 0 || t > length) return 0;
    // The attack is tested before the release, so it wins where the two overlap in a short tone.
    if (attack > 0 && t < attack) return t / attack;
    const double fromEnd = length - t;
    if (release > 0 && fromEnd < release) {
        // Squaring makes the fall steep at first and gentle near silence: halfway through the
        // release the gain is 0.25, not 0.5.
        const double x = fromEnd / release;
        return x * x;
    }
    return 1;
}

// The music code fills this by position, so reordering or inserting fields silently changes its
// instruments. Vibrato is a fraction of the frequency: 0.006 swings it by 0.6 percent each way.
struct Tone {
    std::string wave = "sine";
    double from = 440, to = 440;     // frequency glide, Hz
    double start = 0, length = 0.1;  // seconds
    double volume = 0.5;
    double attack = 0.005, release = 0.05;
    double vibrato = 0, vibratoRate = 6;
    double lowpass = 0;  // one-pole cut-off in Hz; 0: none
};

Tone ToneFrom(const json& j) {
    Tone t;
    t.wave = j.value("wave", t.wave);
    // The key "from" wins over "freq". The end frequency falls back to the value just read here,
    // so a tone without "to" keeps its pitch.
    t.from = j.value("from", j.value("freq", t.from));
    t.to = j.value("to", t.from);
    t.start = j.value("start", t.start);
    t.length = j.value("length", t.length);
    t.volume = j.value("volume", t.volume);
    t.attack = j.value("attack", t.attack);
    // Needs the length read above: a tone of 0.03 seconds without its own release fades over its
    // whole 0.03 seconds, not the usual 0.05.
    t.release = j.value("release", std::min(t.length, 0.05));
    t.vibrato = j.value("vibrato", t.vibrato);
    t.vibratoRate = j.value("vibrato_rate", t.vibratoRate);
    t.lowpass = j.value("lowpass", t.lowpass);
    return t;
}

// Adds `tone` into `out` at `rate`; with `wrap` the samples past the end wrap around.
void AddTone(std::vector<float>& out, const Tone& tone, int rate, bool wrap, std::mt19937& noise) {
    const size_t first = size_t(tone.start * rate);
    const size_t count = size_t(tone.length * rate);
    double phase = 0, low = 0;
    // Share of the distance to the new sample that the filter covers per step. A cut-off of 900 Hz
    // at 22050 samples per second gives about 0.23; without a cut-off the share is 1 and the
    // sample passes unchanged.
    const double alpha =
        tone.lowpass > 0 ? 1 - std::exp(-2 * PI * tone.lowpass / double(rate)) : 1.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double progress = tone.length > 0 ? t / tone.length : 0;
        // Glides by equal ratios in equal times, as pitch is heard: from 120 to 45 Hz the midpoint
        // is about 73 Hz. The start frequency must not be zero, even for noise.
        double freq = tone.from * std::pow(tone.to / tone.from, progress);
        if (tone.vibrato > 0) freq *= 1 + tone.vibrato * std::sin(2 * PI * tone.vibratoRate * t);
        // The phase is summed step by step, not computed from the time, so a changing frequency
        // bends the wave without jumps.
        phase += freq / rate;
        double s = Wave(tone.wave, phase, noise);
        low += alpha * (s - low);
        s = low * tone.volume * Envelope(t, tone.length, tone.attack, tone.release);
        size_t at = first + i;
        // Without wrapping, what lies past the end is dropped. With it, position 105 in a buffer
        // of 100 lands on 5; the empty test keeps the modulo from dividing by zero.
        if (at >= out.size()) {
            if (!wrap || out.empty()) break;
            at %= out.size();
        }
        out[at] += float(s);
    }
}

// ---- effects ------------------------------------------------------------------------

int MakeEffects(const json& recipes, const std::filesystem::path& outDir) {
    int made = 0;
    for (const auto& [name, recipe] : recipes.items()) {
        if (name.starts_with("_")) continue;
        std::vector<Tone> tones;
        double end = 0;
        for (const json& layer : recipe.at("layers")) {
            tones.push_back(ToneFrom(layer));
            end = std::max(end, tones.back().start + tones.back().length);
        }
        // Sized to the layer that ends last, so no tail is cut. The extra sample keeps the buffer
        // from being empty when there are no layers.
        std::vector<float> samples(size_t(end * EFFECT_RATE) + 1, 0.0f);
        // Seeded from the effect's own name, so adding or reordering other effects does not alter
        // its noise. Its layers share the generator and so draw different stretches of noise.
        std::mt19937 noise(uint32_t(std::hash<std::string>{}(name)));
        for (const Tone& tone : tones) AddTone(samples, tone, EFFECT_RATE, false, noise);
        // Scaling follows the mixing, so layer volumes set just the balance between layers; "peak"
        // sets the final level.
        Normalize(samples, float(recipe.value("peak", 0.8)));
        if (!WriteWav(outDir / (name + ".wav"), samples, EFFECT_RATE)) return -1;
        ++made;
    }
    return made;
}

// ---- music --------------------------------------------------------------------------

struct Song {
    double tempo = 100;  // beats per minute
    int root = 57;       // MIDI note of the key's root (A3)
    std::vector<int> scale = {0, 2, 4, 5, 7, 9, 11};
    // Degrees count from 0, so 5 is the sixth note of the scale. The list must not be empty, since
    // the bar number is taken modulo its size.
    std::vector<int> progression = {0, 5, 3, 4};  // scale degrees, one chord per bar
    int bars = 8;
    std::string lead = "triangle";
    std::string pad = "saw";
    double swing = 0;
    double drums = 1;  // drum loudness
    uint32_t seed = 1;
};

// Semitones above the root. The first entry is the fallback for unknown names, and derived songs
// pick by index, so reordering or adding entries changes their sound.
const std::vector<std::pair<std::string, std::vector<int>>> SCALES = {
    {"major", {0, 2, 4, 5, 7, 9, 11}},
    {"minor", {0, 2, 3, 5, 7, 8, 10}},
    {"dorian", {0, 2, 3, 5, 7, 9, 10}},
    {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
    {"lydian", {0, 2, 4, 6, 7, 9, 11}},
    {"harmonic_minor", {0, 2, 3, 5, 7, 8, 11}},
    {"phrygian_dominant", {0, 1, 4, 5, 7, 8, 10}},
};

std::vector<int> ScaleNamed(const std::string& name) {
    for (const auto& [n, steps] : SCALES) {
        if (n == name) return steps;
    }
    return SCALES.front().second;
}

Song SongFrom(const json& j, uint32_t seed) {
    Song s;
    s.seed = seed;
    s.tempo = j.value("tempo", s.tempo);
    s.root = j.value("root", s.root);
    s.scale = ScaleNamed(j.value("scale", std::string("major")));
    if (j.contains("progression")) s.progression = j.at("progression").get<std::vector<int>>();
    s.bars = j.value("bars", s.bars);
    s.lead = j.value("lead", s.lead);
    s.pad = j.value("pad", s.pad);
    s.swing = j.value("swing", s.swing);
    s.drums = j.value("drums", s.drums);
    return s;
}

// A recipe for a city that has none: everything drawn from its name.
Song SongForName(const std::string& name) {
    // Each draw advances the same generator, so adding, removing or moving one changes all the
    // later choices. Fields not drawn here keep the defaults of Song.
    const uint32_t h = uint32_t(std::hash<std::string>{}(name));
    std::mt19937 pick(h);
    Song s;
    s.seed = h;
    // Gives 84 to 123 beats per minute; the root below falls between notes 50 and 59.
    s.tempo = 84 + double(pick() % 40);
    s.root = 50 + int(pick() % 10);
    s.scale = SCALES[pick() % SCALES.size()].second;
    const std::vector<std::vector<int>> progressions = {
        {0, 5, 3, 4}, {0, 3, 4, 3}, {0, 4, 5, 3}, {5, 3, 0, 4}, {0, 6, 5, 4}};
    s.progression = progressions[pick() % progressions.size()];
    const char* leads[] = {"triangle", "square", "sine"};
    s.lead = leads[pick() % 3];
    return s;
}

double Midi(int note) {
    // Note 69 is 440 Hz and 12 semitones double the frequency, so note 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

int Degree(const Song& s, int degree) {
    const int n = int(s.scale.size());
    // Rounds down for negative degrees, where plain division would round towards zero. With seven
    // notes and root 57, degree -1 gives octave -1 and index 6: in major 57 - 12 + 11 = 56, just
    // below the root. Degree 8 gives 57 + 12 + 2 = 71.
    const int octave = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    return s.root + 12 * octave + s.scale[size_t(((degree % n) + n) % n)];
}

std::vector<float> MakeSong(const Song& s) {
    const double beat = 60.0 / s.tempo;
    const double bar = 4 * beat;
    // The exact loop length, with no room for tails because they wrap. At 100 beats per minute, 8
    // bars last 19.2 seconds, or 423360 samples.
    std::vector<float> out(size_t(bar * s.bars * MUSIC_RATE), 0.0f);
    // Separate generators keep the tune independent of the drums: turning drums off or changing
    // their length leaves the melody's draws as they were.
    std::mt19937 noise(s.seed), melody(s.seed * 2654435761u + 1);
    int step = 0;  // the melody's position on the scale
    for (int b = 0; b < s.bars; ++b) {
        const int chord = s.progression[size_t(b) % s.progression.size()];
        const double t0 = b * bar;
        // Pad: the chord's three notes, soft and filtered, the whole bar.
        for (int voice = 0; voice < 3; ++voice) {
            // A little longer than the bar, so that neighbouring chords overlap; the last one runs
            // into the start of the loop.
            Tone pad{s.pad, 0, 0, t0, bar * 1.05, 0.07, 0.25, 0.4, 0.004, 5, 900};
            // Every second scale degree builds the chord: degree 0 in major on root 57 gives 57,
            // 61 and 64, raised here by an octave.
            pad.from = pad.to = Midi(Degree(s, chord + 2 * voice) + 12);
            AddTone(out, pad, MUSIC_RATE, true, noise);
        }
        // Bass: root on every beat, the fifth on the offbeat of beat 3.
        for (int q = 0; q < 4; ++q) {
            Tone bass{"triangle", 0, 0, t0 + q * beat, beat * 0.9, 0.32, 0.01, 0.15, 0, 5, 0};
            bass.from = bass.to = Midi(Degree(s, chord) - 12);
            AddTone(out, bass, MUSIC_RATE, true, noise);
        }
        Tone fifth{"triangle", 0, 0, t0 + 2.5 * beat, beat * 0.45, 0.22, 0.01, 0.1, 0, 5, 0};
        fifth.from = fifth.to = Midi(Degree(s, chord + 4) - 12);
        AddTone(out, fifth, MUSIC_RATE, true, noise);
        // Melody: eighth notes walking the scale near the chord, with rests.
        for (int e = 0; e < 8; ++e) {
            // One chance in four of a rest. It leaves the melody's position alone, so the next
            // note walks on from the last one played.
            if (melody() % 4 == 0) continue;
            const int move = int(melody() % 5) - 2;
            // Moves by at most two degrees and stays between -2 and 9. A chord note chosen below
            // may exceed that, as with chord 6 plus 4, and the next walking note is pulled back.
            step = std::clamp(step + move, -2, 9);
            if (e % 4 == 0) step = chord + 2 * int(melody() % 3);  // land on a chord note
            // Delays the offbeat eighths: a swing of 0.2 with a beat of 0.6 seconds makes them
            // 0.06 seconds late.
            const double swing = (e % 2 == 1) ? s.swing * beat * 0.5 : 0;
            Tone note{s.lead, 0,   0, t0 + e * beat / 2 + swing, beat * 0.45, 0.16, 0.01, 0.12,
                      0.006,  5.5, 0};
            note.from = note.to = Midi(Degree(s, step) + 12);
            AddTone(out, note, MUSIC_RATE, true, noise);
        }
        // Drums: kick on 1 and 3, snare on 2 and 4, hats on eighths.
        if (s.drums > 0) {
            for (int q = 0; q < 4; ++q) {
                const double at = t0 + q * beat;
                if (q % 2 == 0) {
                    // The fast drop in pitch gives the sine its thump.
                    AddTone(out, {"sine", 120, 45, at, 0.16, 0.5 * s.drums, 0.002, 0.12, 0, 5, 0},
                            MUSIC_RATE, true, noise);
                } else {
                    // Both frequencies are 1 because noise ignores them, yet the glide divides by
                    // the first.
                    AddTone(out, {"noise", 1, 1, at, 0.12, 0.16 * s.drums, 0.001, 0.1, 0, 5, 3500},
                            MUSIC_RATE, true, noise);
                }
                for (int h = 0; h < 2; ++h) {
                    AddTone(out,
                            {"noise", 1, 1, at + h * beat / 2, 0.03, 0.05 * s.drums, 0.001, 0.025,
                             0, 5, 0},
                            MUSIC_RATE, true, noise);
                }
            }
        }
    }
    // Runs after all parts and wrapped tails are summed, so the loop's start is measured with them
    // included.
    Normalize(out, 0.7f);
    return out;
}

// An unreadable or malformed content file yields an empty list, not an error; the loops with
// recipes are still made.
std::vector<std::string> ContentCities(const std::filesystem::path& contentFile) {
    std::vector<std::string> cities;
    std::ifstream in(contentFile);
    if (!in) return cities;
    // The last argument turns off exceptions, so bad JSON comes back as a discarded value.
    const json content = json::parse(in, nullptr, false);
    if (content.is_discarded()) return cities;
    for (const char* set : {"Cities", "CitiesNew"}) {
        if (!content.contains(set) || !content[set].is_object()) continue;
        for (const auto& [key, city] : content[set].items()) cities.push_back(key);
    }
    return cities;
}

int MakeMusic(const json& recipes, const std::vector<std::string>& cities,
              const std::filesystem::path& outDir) {
    int made = 0;
    std::vector<std::string> names;
    for (const auto& [name, recipe] : recipes.items()) {
        if (!name.starts_with("_")) names.push_back(name);
    }
    // Recipes come first, then the cities not listed yet, so a city found in both content sets or
    // in the recipes gets one file.
    for (const std::string& city : cities) {
        if (std::find(names.begin(), names.end(), city) == names.end()) names.push_back(city);
    }
    for (const std::string& name : names) {
        // Both kinds of song take their seed from the name, so the melody's random draws do not
        // depend on the order of the list.
        const uint32_t seed = uint32_t(std::hash<std::string>{}(name));
        const Song song =
            recipes.contains(name) ? SongFrom(recipes[name], seed) : SongForName(name);
        if (!WriteWav(outDir / "music" / (name + ".wav"), MakeSong(song), MUSIC_RATE)) return -1;
        ++made;
    }
    return made;
}

// Unlike the city list, a recipe file that is missing or malformed throws and stops the run.
json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return json::parse(in);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: kestrix_soundgen EFFECTS.json MUSIC.json CONTENT.json OUT_DIR\n";
        return 2;
    }
    try {
        const std::filesystem::path outDir = argv[4];
        // A write failure here does not skip the music; both results are tested together
        // afterwards. An exception does skip it.
        const int effects = MakeEffects(ReadJson(argv[1]), outDir);
        const int music = MakeMusic(ReadJson(argv[2]), ContentCities(argv[3]), outDir);
        if (effects < 0 || music < 0) {
            std::cerr << "kestrix_soundgen: cannot write under " << outDir << "\n";
            return 1;
        }
        std::cout << "kestrix_soundgen: " << effects << " effects, " << music << " music loops\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kestrix_soundgen: " << e.what() << "\n";
        return 1;
    }
}
