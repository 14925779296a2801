/*
 * Tests the tip reader, which picks tips out of a text file and keeps the place it reached in
 * Settings under "Tip", so the next dialog goes on from there. The tests cover how lines are
 * skipped, how the reader wraps round, how a changed file restarts it, and what a missing or
 * tipless file shows.
 */
#include "app/DTipDialog.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace {

// Sets the file's modification time to t seconds.
void Touch(const std::string& path, time_t t) {
    // utimes takes the access time first and then the modification time; both are set to t so that
    // the tip file's timestamp can be controlled.
    const timeval times[2] = {{t, 0}, {t, 0}};
    utimes(path.c_str(), times);
}

TEST(TipReader, SkipsCommentsAndBlanksAndGoesRound) {
    TempDir dir;
    const std::string path = dir / "tips.txt";
    // Lines that start with ';', blank lines, and lines that start with a space or a tab are all
    // skipped, which leaves only "One" and "Two" as tips.
    WriteFile(path, "; comment\n\n first skipped: starts with a blank\nOne\n\tskipped\nTwo\n");
    Settings settings;
    {
        TipReader reader(settings, path);
        EXPECT_EQ(reader.tip, "One\n");
        reader.Next();
        EXPECT_EQ(reader.tip, "Two\n");
        reader.Next();
        EXPECT_EQ(reader.tip, "One\n");  // round to the top
    }
    // The place reached is kept and the next dialog goes on from there.
    EXPECT_GT(settings.GetInt("Tip", "FilePos", 0), 0);
    // The place is saved when the first reader goes out of scope. It stopped after wrapping back
    // to "One", so a new reader continues with "Two".
    TipReader again(settings, path);
    EXPECT_EQ(again.tip, "Two\n");
}

TEST(TipReader, AChangedFileStartsAtTheTop) {
    TempDir dir;
    const std::string path = dir / "tips.txt";
    WriteFile(path, "One\nTwo\nThree\n");
    Touch(path, 1000000000);
    Settings settings;
    { TipReader reader(settings, path); }
    // After the first tip "One\n" is read, the saved position is 4 bytes into the file.
    EXPECT_EQ(settings.GetInt("Tip", "FilePos", 0), 4);
    // The new modification time no longer matches the stored TimeStamp, so the reader starts again
    // from the top and stores the new time.
    Touch(path, 1000000100);
    TipReader reader(settings, path);
    EXPECT_EQ(reader.tip, "One\n");
    EXPECT_EQ(settings.GetString("Tip", "TimeStamp", ""), TipFileTime(path));
    EXPECT_EQ(TipFileTime(path).size(), 24u);
}

TEST(TipReader, MissingFileOrNoTipSaysSoAndEnds) {
    TempDir dir;
    Settings settings;
    TipReader missing(settings, dir / "none.txt");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.tip, TipReader::kMissing);
    // A file of comments only ends after one pass.
    WriteFile(dir / "empty.txt", ";a\n\n;b\n");
    TipReader empty(settings, dir / "empty.txt");
    EXPECT_EQ(empty.tip, TipReader::kMissing);
    empty.Next();
    EXPECT_EQ(empty.tip, TipReader::kMissing);
}

}  // namespace
