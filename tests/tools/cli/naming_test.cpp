// Which files g726enc and g726dec write, and which they keep: every way of
// naming the output (derived from the input, typed second, -o) against
// every kind of file already there, with no flag, -f and -n. A name the
// tool derived never replaces anything; a name the user typed replaces
// what `>` would, but never a recording (a WAV or AU file) without -f; a
// batch that would write one file twice, or over one of its inputs, is
// refused before anything is written.
#include <gtest/gtest.h>

#include <map>

#include "tool_test_support.h"

namespace {

using tool_test::read_file;
using tool_test::run;
using tool_test::RunResult;
using tool_test::ScratchDir;
using tool_test::write_file;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kEnc = G726ENC_PATH;
const std::string kDec = G726DEC_PATH;

enum class Tool { encode, decode };
enum class Form { derived, named, dash_o };
enum class Existing { nothing, pcm_wav, g726_wav, au, raw_stream, directory, batch_input };
enum class Flag { none, force, no_clobber };
// What a run must leave: the output written (created or replaced); the
// existing file kept, exit 1; both names taken as inputs, each coded to
// its derived name, the existing file untouched; the batch refused with
// exit 2 before anything is written.
enum class Outcome { written, kept, both_inputs, batch_refused };

const char *name(Tool t) {
    return t == Tool::encode ? "encode" : "decode";
}
const char *name(Form f) {
    static const char *const names[] = {"derived", "named", "-o"};
    return names[static_cast<int>(f)];
}
const char *name(Existing e) {
    static const char *const names[] = {"nothing",    "PCM WAV",   "G.726 WAV",  "AU",
                                        "raw stream", "directory", "batch input"};
    return names[static_cast<int>(e)];
}
const char *name(Flag f) {
    static const char *const names[] = {"no flag", "-f", "-n"};
    return names[static_cast<int>(f)];
}

bool is_recording(Existing e) {
    return e == Existing::pcm_wav || e == Existing::g726_wav || e == Existing::au;
}

// Whether a file named second is of the kind the tool reads, and so a
// second input: a WAV file of audio for the encoder; a G.726 WAV or AU
// file, or a stream named as one (.g726), for the decoder.
bool reads_as_input(Tool tool, Existing e) {
    if (tool == Tool::encode) return e == Existing::pcm_wav;
    return e == Existing::g726_wav || e == Existing::au || e == Existing::raw_stream;
}

// The naming rule, as the manual pages state it.
Outcome expected(Tool tool, Form form, Existing e, Flag flag) {
    switch (e) {
        case Existing::nothing:
            return Outcome::written;
        case Existing::directory:
            return Outcome::kept;
        case Existing::batch_input:
            return form == Form::dash_o ? Outcome::kept : Outcome::batch_refused;
        default:
            break;
    }
    if (form == Form::named && reads_as_input(tool, e)) return Outcome::both_inputs;
    if (flag == Flag::force) return Outcome::written;
    if (flag == Flag::no_clobber || form == Form::derived || is_recording(e)) return Outcome::kept;
    return Outcome::written;  // a raw stream the user named, replaced as > would
}

// The files a case starts from, made once.
struct Fixtures {
    ScratchDir dir;
    Bytes pcm_wav, g726_wav, au, raw_stream;
    Bytes other_wav;  // what the encoder's runs read: its outputs differ from every fixture
    Fixtures() {
        std::vector<double> tone;
        for (int k = 0; k < 1600; ++k) tone.push_back(0.3 * std::sin(k * 0.7) * std::sin(k * 0.01));
        pcm_wav = tool_test::build_wav({1, 1, 8000, 16}, tone);
        for (double &v : tone) v = -v;
        other_wav = tool_test::build_wav({1, 1, 8000, 16}, tone);
        write_file(dir / "pcm.wav", pcm_wav);
        const std::string in = (dir / "pcm.wav").string();
        for (const auto &[container, out] :
             {std::pair{"wav", "g726.wav"}, std::pair{"au", "g726.au"},
              std::pair{"raw", "g726.raw"}}) {
            const RunResult r =
                run({kEnc, "-q", "--container", container, in, (dir / out).string()});
            EXPECT_EQ(r.exit_code, 0) << r.err;
        }
        g726_wav = read_file(dir / "g726.wav");
        au = read_file(dir / "g726.au");
        raw_stream = read_file(dir / "g726.raw");
    }
    const Bytes &bytes(Existing e) const {
        switch (e) {
            case Existing::pcm_wav:
                return pcm_wav;
            case Existing::g726_wav:
                return g726_wav;
            case Existing::au:
                return au;
            default:
                return raw_stream;
        }
    }
};

// The name an existing file of each kind gets where the user names it.
std::string named_output(Existing e) {
    switch (e) {
        case Existing::pcm_wav:
        case Existing::g726_wav:
            return "out.wav";
        case Existing::au:
            return "out.au";
        case Existing::raw_stream:
            return "out.g726";
        default:
            return "out.d";
    }
}

TEST(Naming, EveryFormAgainstEveryExistingFile) {
    const Fixtures fx;
    for (const Tool tool : {Tool::encode, Tool::decode})
        for (const Form form : {Form::derived, Form::named, Form::dash_o})
            for (const Existing e :
                 {Existing::nothing, Existing::pcm_wav, Existing::g726_wav, Existing::au,
                  Existing::raw_stream, Existing::directory, Existing::batch_input})
                for (const Flag flag : {Flag::none, Flag::force, Flag::no_clobber}) {
                    const Outcome want = expected(tool, form, e, flag);
                    SCOPED_TRACE(std::string(name(tool)) + ", " + name(form) + ", " + name(e) +
                                 ", " + name(flag));
                    ScratchDir dir;
                    const bool enc = tool == Tool::encode;
                    const std::string input = enc ? "in.wav" : "in.g726";
                    write_file(dir / input, enc ? fx.other_wav : fx.raw_stream);
                    const std::string derived = enc ? "in.g726" : "in.wav";
                    std::string output = form == Form::derived ? derived : named_output(e);
                    std::vector<std::string> names{(dir / input).string()};
                    if (e == Existing::batch_input) {
                        // Derived: the other input is a file of the tool's
                        // kind at this input's derived name. Named: the input
                        // twice. -o: the input as its own output.
                        output = form == Form::derived ? derived : input;
                        if (form == Form::derived)
                            write_file(dir / derived, enc ? fx.pcm_wav : fx.g726_wav);
                    } else if (e == Existing::directory) {
                        fs::create_directory(dir / output);
                    } else if (e != Existing::nothing) {
                        write_file(dir / output, fx.bytes(e));
                    }
                    const bool present = e != Existing::nothing;
                    const Bytes before =
                        present && e != Existing::directory ? read_file(dir / output) : Bytes{};
                    std::vector<std::string> args{enc ? kEnc : kDec, "-q"};
                    if (flag == Flag::force) args.push_back("-f");
                    if (flag == Flag::no_clobber) args.push_back("-n");
                    args.push_back(names[0]);
                    if (form == Form::derived && e == Existing::batch_input)
                        args.push_back((dir / derived).string());
                    if (form == Form::named) args.push_back((dir / output).string());
                    if (form == Form::dash_o) {
                        args.push_back("-o");
                        args.push_back((dir / output).string());
                    }
                    const std::vector<std::string> files_before = dir.entries();
                    const RunResult r = run(args);
                    const std::string line = tool_test::command_line(args) + "\n" + r.err;

                    switch (want) {
                        case Outcome::written:
                            EXPECT_EQ(r.exit_code, 0) << line;
                            EXPECT_TRUE(fs::is_regular_file(dir / output)) << line;
                            EXPECT_FALSE(read_file(dir / output).empty()) << line;
                            EXPECT_NE(read_file(dir / output), before) << line;
                            break;
                        case Outcome::kept:
                            EXPECT_EQ(r.exit_code, 1) << line;
                            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << line;
                            if (e == Existing::directory) {
                                EXPECT_TRUE(fs::is_directory(dir / output)) << line;
                            } else {
                                EXPECT_EQ(read_file(dir / output), before) << line;
                            }
                            EXPECT_EQ(dir.entries().size(), files_before.size()) << line;
                            break;
                        case Outcome::both_inputs:
                            EXPECT_EQ(r.exit_code, 0) << line;
                            EXPECT_EQ(read_file(dir / output), before) << line;
                            EXPECT_TRUE(fs::is_regular_file(dir / derived)) << line;
                            EXPECT_EQ(dir.entries().size(), files_before.size() + 2) << line;
                            break;
                        case Outcome::batch_refused:
                            EXPECT_EQ(r.exit_code, 2) << line;
                            EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << line;
                            EXPECT_EQ(dir.entries().size(), files_before.size()) << line;
                            if (present) {
                                EXPECT_EQ(read_file(dir / output), before) << line;
                            }
                            break;
                    }
                }
}

// The batches: inputs that lead to one output name, and derived
// names over the files a round trip started from.
TEST(Naming, BatchesThatWouldLoseAFile) {
    const Fixtures fx;
    ScratchDir dir;
    write_file(dir / "x.g726", fx.raw_stream);
    write_file(dir / "x.g726.wav", fx.g726_wav);
    write_file(dir / "x.au", fx.au);
    const RunResult three = run({kDec, "-q", (dir / "x.g726").string(),
                                 (dir / "x.g726.wav").string(), (dir / "x.au").string()});
    EXPECT_EQ(three.exit_code, 2) << three.err;
    EXPECT_NE(three.err.find("would both be coded to"), std::string::npos) << three.err;
    EXPECT_FALSE(fs::exists(dir / "x.wav"));

    write_file(dir / "take.wav", fx.pcm_wav);
    write_file(dir / "take.bwf", fx.pcm_wav);
    const RunResult takes =
        run({kEnc, "-q", (dir / "take.wav").string(), (dir / "take.bwf").string()});
    EXPECT_EQ(takes.exit_code, 2) << takes.err;
    EXPECT_FALSE(fs::exists(dir / "take.g726"));

    // The same output under two spellings of one directory.
    const RunResult spelled =
        run({kDec, "-q", (dir / "x.g726").string(), (dir.path() / "." / "x.g726").string()});
    EXPECT_EQ(spelled.exit_code, 2) << spelled.err;

    // A round trip: the decoder's derived name is the recording encoded.
    write_file(dir / "a.wav", fx.pcm_wav);
    ASSERT_EQ(run({kEnc, "-q", (dir / "a.wav").string()}).exit_code, 0);
    const RunResult back = run({kDec, "-q", (dir / "a.g726").string()});
    EXPECT_EQ(back.exit_code, 1) << back.err;
    EXPECT_NE(back.err.find("a.wav: exists; not replaced"), std::string::npos) << back.err;
    EXPECT_EQ(read_file(dir / "a.wav"), fx.pcm_wav);
    // In a batch the refused one is reported, the others still coded.
    write_file(dir / "b.g726", fx.raw_stream);
    const RunResult batch = run({kDec, "-q", (dir / "a.g726").string(), (dir / "b.g726").string()});
    EXPECT_EQ(batch.exit_code, 1) << batch.err;
    EXPECT_EQ(std::count(batch.err.begin(), batch.err.end(), '\n'), 1) << batch.err;
    EXPECT_TRUE(fs::exists(dir / "b.wav"));
    EXPECT_EQ(read_file(dir / "a.wav"), fx.pcm_wav);
}

}  // namespace
