// Crash-and-fault campaign against the progress store's file, the preferences and the raster
// cache. Prints one row per kind of trial: how many were tried, how many met the fault, and how
// many lost something (a save that no longer loads, a logged win missing, a hang, another file
// touched). Exits 1 when anything was lost.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/files.h"
#include "engine/core/log.h"
#include "engine/storage/preferences.h"
#include "platform/sdl/raster_cache.h"
#include "progress/save_file.h"
#include "support/file_faults.h"

namespace {

namespace fs = std::filesystem;
using namespace Assets::Scripts::Utils;

// One line of the printed table. What counts as a fault differs by trial: a leftover temporary, an
// injected error, a failed run or a planted special file.
struct Row {
    std::string what;
    long tries = 0, faults = 0, losses = 0;
};

constexpr int kLevels = 64;

PlayerProgress withStars(const std::vector<int32_t>& stars) {
    PlayerProgress p = resetProgress();
    for (int32_t s : stars) p.LevelsStars.Add(s);
    return p;
}

// A file that cannot be opened gives an empty string, so a deleted file compares as changed.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool hasTemporary(const std::string& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp.") != std::string::npos) return true;
    return false;
}

void clearTemporaries(const std::string& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp.") != std::string::npos) fs::remove(e.path());
}

// One win as a level makes it: load, keep the better rank, save merged. Returns false on failure.
bool win(const std::string& save, int level, int rank) {
    // level must lie within the loaded list, which is why the trials first write a save with one
    // zero for each level they use.
    LoadResult r = loadSaveFileRetrying(save);
    if (r.outcome != LoadOutcome::Loaded) return false;
    PlayerProgress p = r.progress;
    if (p.LevelsStars[level] < rank) p.LevelsStars.Set(level, rank);
    std::string error;
    return saveMerged(save, p, &error);
}

// A child wins levels without pause and reports each finished win through a pipe; the parent kills
// it within 20 ms, then checks that the save holds at least what was reported. The save carries
// over from one try to the next.
Row killDuringSaves(const std::string& dir, int tries, std::mt19937& rng) {
    Row row{"kill -9 at a random moment during saves"};
    const std::string save = dir + "/sav.sav";
    std::string error;
    writeSaveFile(save, withStars(std::vector<int32_t>(kLevels, 0)), &error);
    for (int t = 0; t < tries; ++t) {
        int fds[2];
        if (::pipe(fds) != 0) break;
        // Drawn before the fork, so the parent's generator moves on and the next child gets
        // another seed.
        const unsigned seed = rng();
        pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            std::mt19937 own(seed);
            for (;;) {
                const int level = static_cast<int>(own() % kLevels);
                const int rank = 1 + static_cast<int>(own() % 3);
                if (!win(save, level, rank)) ::_exit(3);
                // Logged only once the save has returned: this win must survive any kill.
                const int logged[2] = {level, rank};
                if (::write(fds[1], logged, sizeof logged) != sizeof logged) ::_exit(4);
            }
        }
        ::close(fds[1]);
        ::usleep(static_cast<useconds_t>(rng() % 20000));
        ::kill(child, SIGKILL);
        // The child is reaped before the pipe and the save are read, so nothing is still writing.
        // With the parent's write end closed too, the reads below end once the logged wins are
        // drained.
        int status = 0;
        ::waitpid(child, &status, 0);
        ++row.tries;
        if (hasTemporary(dir)) ++row.faults;  // killed while a temporary existed
        // Best logged rank for each level. Logging level 5 with rank 1 and then 3 gives best[5] =
        // 3, so a save showing 2 there is a loss. A save showing more is fine: the kill may fall
        // between the save and its log entry.
        std::vector<int> best(kLevels, 0);
        int logged[2];
        while (::read(fds[0], logged, sizeof logged) == sizeof logged)
            best[logged[0]] = std::max(best[logged[0]], logged[1]);
        ::close(fds[0]);
        LoadResult r = loadSaveFile(save);
        // The child's loop ends only through _exit after a failed win or a failed log write, so a
        // normal exit is itself a loss; a killed child does not count as exited.
        bool lost = r.outcome != LoadOutcome::Loaded || WIFEXITED(status);
        for (int k = 0; !lost && k < kLevels; ++k) lost = r.progress.LevelsStars[k] < best[k];
        row.losses += lost;
        // win() needs a save that loads, so a broken one is replaced before the next try.
        if (r.outcome != LoadOutcome::Loaded)
            writeSaveFile(save, withStars(std::vector<int32_t>(kLevels, 0)), &error);
        // Otherwise one leftover would be counted as a fault again in later tries.
        clearTemporaries(dir);
    }
    return row;
}

// Repeats one save or load with the fault moved one call further each time, for three error codes
// and both settings of failAfter. The starting save is rewritten before each run.
Row faultsAtEveryCall(const std::string& dir, bool duringLoad) {
    Row row{duringLoad ? "EIO, ENOSPC, EMFILE at every file call of a load"
                       : "EIO, ENOSPC, EMFILE at every file call of a save"};
    const std::string save = dir + "/sav.sav";
    // No star in the new record is below the old one's, so keeping the better of each pair gives
    // exactly the new record.
    const PlayerProgress oldRecord = withStars({1, 2, 3}), newRecord = withStars({3, 3, 3, 3});
    for (int error : {EIO, ENOSPC, EMFILE})
        for (bool persistent : {false, true})
            for (long n = 0;; ++n) {
                std::string why;
                writeSaveFile(save, oldRecord, &why);
                const std::string before = bytesOf(save);
                long calls = 0;
                bool failed = false;
                LoadResult during;
                {
                    // The inner block limits the injection to the operation under test; writing
                    // the old save and checking the result happen outside it.
                    faults::Injected f({.failAt = n, .error = error, .failAfter = persistent});
                    if (duringLoad)
                        during = loadSaveFileRetrying(save);
                    else
                        failed = !saveMerged(save, newRecord, &why);
                    calls = f.calls();
                }
                // The operation finished before reaching call n, so there was no fault to count
                // and each call has had its turn. With 7 calls, n = 0 to 6 are tried and n = 7
                // ends the loop.
                if (n >= calls) break;
                ++row.tries;
                ++row.faults;
                LoadResult after = loadSaveFile(save);
                // A leftover temporary is a loss here, unlike in the kill trial: this process
                // lived on and could have removed it.
                bool lost = after.outcome != LoadOutcome::Loaded || hasTemporary(dir);
                if (duringLoad) {
                    // A load changes nothing, and a fault is never taken for damage.
                    lost = lost || bytesOf(save) != before || during.outcome == LoadOutcome::Damaged ||
                           (!persistent && during.outcome != LoadOutcome::Loaded);
                } else {
                    // The file must hold one whole record, old or new; a mix such as {3, 2, 3} is
                    // a loss. A save that reported success must have left the new one, while one
                    // that reported failure may have left either.
                    const auto& s = after.progress.LevelsStars.items();
                    lost = lost || (s != oldRecord.LevelsStars.items() &&
                                    s != newRecord.LevelsStars.items()) ||
                           (!failed && s != newRecord.LevelsStars.items());
                }
                row.losses += lost;
                clearTemporaries(dir);
            }
    return row;
}

// Two children save to the same file at once. Run 0 wins levels 0 to 19 and run 1 levels 20 to 39,
// so a star missing at the end means one run's save undid the other's.
Row twoRunsRacing(const std::string& dir, int trials) {
    Row row{"two runs racing on one folder (20 wins each)"};
    const std::string save = dir + "/sav.sav";
    constexpr int kWins = 20;
    for (int t = 0; t < trials; ++t) {
        std::string error;
        writeSaveFile(save, withStars(std::vector<int32_t>(2 * kWins, 0)), &error);
        pid_t runs[2];
        // Both children are started before either is waited for, so that their saves can overlap.
        for (int r = 0; r < 2; ++r) {
            runs[r] = ::fork();
            if (runs[r] == 0) {
                for (int k = 0; k < kWins; ++k)
                    if (!win(save, r * kWins + k, 3)) ::_exit(3);
                ::_exit(0);
            }
        }
        bool failed = false;
        for (pid_t run : runs) {
            int status = 0;
            ::waitpid(run, &status, 0);
            failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        }
        ++row.tries;
        LoadResult r = loadSaveFile(save);
        // A save that does not load counts as all 40 wins missing, and the loop below is then
        // skipped.
        long missing = r.outcome == LoadOutcome::Loaded ? 0 : 2 * kWins;
        for (int k = 0; r.outcome == LoadOutcome::Loaded && k < 2 * kWins; ++k)
            missing += r.progress.LevelsStars[k] != 3;
        row.faults += failed;
        // Adds at most one loss per trial, however many wins are missing.
        row.losses += missing > 0 || failed;
    }
    return row;
}

// Runs f in a child stopped after three seconds; true when it returned in time.
template <class F>
bool inTime(F f) {
    // A blocked f is ended by SIGALRM, whose default action kills the child, so it does not count
    // as a normal exit. Since f runs in the child, only its effects on files reach the parent, not
    // its changes to memory.
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(3);
        f();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Puts a FIFO, a link to a FIFO and a link to an outside file in turn at the path of the save, the
// preferences and a cache entry, then uses each path normally. A use that hangs or crashes, or
// changes the outside file, is a loss.
Row specialFiles(const std::string& dir) {
    Row row{"FIFOs and symlinks at every data and cache path"};
    const std::string art = dir + "/art.svg";
    std::ofstream(art) << "<svg/>";
    const std::string outside = dir + "/outside";
    const std::string rasters = dir + "/rasters";
    platform::RasterCache cache(rasters);
    const std::vector<std::uint32_t> texels(16, 0xff00ff00u);
    cache.store(art, 4, 4, 0, texels.data(), 4, 4, 16);
    // The cache chooses the file name of its entry, so the path is found by listing the folder
    // after one store.
    std::string entry;
    for (auto& e : fs::directory_iterator(rasters)) entry = e.path().string();
    struct Target {
        std::string path;
        std::function<void()> use;
    };
    const std::string data = dir + "/data";
    fs::create_directories(data);
    const std::vector<Target> targets = {
        {data + "/sav.sav",
         [&] {
             LoadResult r = loadSaveFileRetrying(data + "/sav.sav");
             std::string e;
             if (r.outcome == LoadOutcome::Loaded) saveMerged(data + "/sav.sav", r.progress, &e);
         }},
        {data + "/prefs.json",
         [&] {
             platform::Preferences p(data + "/prefs.json");
             p.setInt("LevelNumber", 2);
         }},
        {entry,
         [&] {
             cache.load(art, 4, 4, 0, [](int, int) { return true; },
                        [](const std::uint32_t*, int, int) { return true; });
         }},
    };
    for (const Target& t : targets)
        for (const char* kind : {"fifo", "link to fifo", "link to a file outside"}) {
            // remove_all on a symlink removes the link and not what it points to, so the outside
            // file needs its own removal.
            fs::remove_all(t.path);
            fs::remove_all(outside);
            const std::string k = kind;
            const std::string pipe = dir + "/pipe";
            fs::remove(pipe);
            if (k == "fifo") {
                ::mkfifo(t.path.c_str(), 0600);
            } else if (k == "link to fifo") {
                ::mkfifo(pipe.c_str(), 0600);
                fs::create_symlink(pipe, t.path);
            } else {
                std::ofstream(outside) << "another program's file";
                fs::create_symlink(outside, t.path);
            }
            ++row.tries;
            ++row.faults;
            const bool returned = inTime(t.use);
            // The outside file exists only for the last kind, so its content is compared only
            // then.
            const bool outsideKept =
                k != "link to a file outside" || bytesOf(outside) == "another program's file";
            row.losses += !returned || !outsideKept;
            fs::remove_all(t.path);
        }
    return row;
}

}  // namespace

// The optional argument sets the number of kill tries. Exit code 2 means no working folder could
// be made, which keeps it apart from 1 for losses.
int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 250;
    platform::setLogSink([](std::string_view) {});
    const std::string dir = platform::makeTempDir("echoband-torture-");
    if (dir.empty()) {
        std::fprintf(stderr, "torture: cannot make a folder to work in\n");
        return 2;
    }
    // A fixed seed repeats the same draws in each run, though the exact moment a kill lands still
    // depends on scheduling.
    std::mt19937 rng(31);
    std::vector<Row> rows;
    rows.push_back(killDuringSaves(dir, kills, rng));
    rows.push_back(faultsAtEveryCall(dir, false));
    rows.push_back(faultsAtEveryCall(dir, true));
    rows.push_back(twoRunsRacing(dir, 20));
    rows.push_back(specialFiles(dir));
    std::printf("| trial | tries | faults | losses |\n| --- | --- | --- | --- |\n");
    long losses = 0;
    for (const Row& r : rows) {
        std::printf("| %s | %ld | %ld | %ld |\n", r.what.c_str(), r.tries, r.faults, r.losses);
        losses += r.losses;
    }
    // The error_code overload does not throw on a failed removal, so cleaning up cannot change the
    // exit code.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return losses == 0 ? 0 : 1;
}
