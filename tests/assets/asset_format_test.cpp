// The program hands these files to Windows as they are (bitmaps and icons
// loaded from memory, sounds played from memory), so their headers must be
// exactly what the loaders expect.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "store/labels.h"
#include "store/preference_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened comes back as an empty vector, not as an error, so the tests check
// the size before they trust the contents. Binary mode keeps the length and the line ends as they
// are on disk.
Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path assetPath(const std::string& name) { return fs::path(ORNILO_ASSETS_DIR) / name; }

// Little-endian, low byte first: 28 00 gives 40. at() throws std::out_of_range past the end, so a
// short file fails the test instead of reading foreign memory.
std::uint32_t le16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return le16(b, at) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

// Bitmap dimensions are signed: a negative height marks top-down rows, and FF FF FF FF has to read
// as -1.
std::int32_t sle32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(le32(b, at)); }

// A range that runs past the end gives an empty string, so the comparison with the expected tag
// fails without an exception.
std::string tag(const Bytes& b, std::size_t at, std::size_t n) {
  return at + n <= b.size() ? std::string(b.begin() + at, b.begin() + at + n) : std::string();
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "texture1.bmp"
// becomes "texture1_bmp".
std::string caseName(std::string name) {
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

// ---------------------------------------------------------------------------
// Bitmaps: 24-bit, uncompressed, bottom-up, rows padded to 4 bytes.

struct BitmapCase {
  const char* name;
  int width;
  int height;
};

// GoogleTest finds this by argument-dependent lookup. Without it a parameter would be printed as
// raw bytes, including a pointer that can differ between runs.
void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.name; }

// Both AssetBitmap tests run once per row, so a new bitmap has its layout checked only when it is
// entered here.
const BitmapCase kBitmaps[] = {
    {"texture1.bmp", 40, 40}, {"texture2.bmp", 40, 40}, {"texture3.bmp", 40, 40},
    {"texture4.bmp", 40, 40}, {"texture5.bmp", 40, 40}, {"texture6.bmp", 40, 40},
    {"texture7.bmp", 40, 40}, {"texture8.bmp", 40, 40}, {"texture9.bmp", 40, 40},
    {"arrow_parked.bmp", 20, 40}, {"arrow_shown.bmp", 20, 40},
};

class AssetBitmap : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(AssetBitmap, HasAPlainBottomUp24BitLayout) {
  const BitmapCase& c = GetParam();
  const Bytes b = readFile(assetPath(c.name));
  // The 14-byte file header and the 40-byte info header make 54. This must be an ASSERT: the reads
  // below go up to byte 49.
  ASSERT_GE(b.size(), 54u) << c.name;
  EXPECT_EQ(tag(b, 0, 2), "BM");
  EXPECT_EQ(le32(b, 2), b.size()) << "file length in the header";
  EXPECT_EQ(le32(b, 10), 54u) << "pixels right after the info header";
  EXPECT_EQ(le32(b, 14), 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(sle32(b, 18), c.width);
  EXPECT_EQ(sle32(b, 22), c.height) << "positive height: bottom-up rows";
  EXPECT_EQ(le16(b, 26), 1u) << "planes";
  EXPECT_EQ(le16(b, 28), 24u) << "bits per pixel";
  EXPECT_EQ(le32(b, 30), 0u) << "BI_RGB, uncompressed";
  EXPECT_EQ(le32(b, 46), 0u) << "no colour table";

  // Rounds a row up to a multiple of four. Width 40 gives 120 bytes and width 20 gives 60, both
  // without padding, so the files must be 54 + 4800 = 4854 and 54 + 2400 = 2454 bytes long.
  const std::size_t stride = (static_cast<std::size_t>(c.width) * 3 + 3) & ~std::size_t{3};
  const std::size_t pixels = stride * c.height;
  EXPECT_EQ(b.size(), 54 + pixels) << "rows padded to 4 bytes";
  // For uncompressed bitmaps the format allows 0 here in place of the real size.
  const std::uint32_t sizeImage = le32(b, 34);
  EXPECT_TRUE(sizeImage == 0 || sizeImage == pixels) << sizeImage;
}

TEST_P(AssetBitmap, IsNotASingleFlatColour) {
  const Bytes b = readFile(assetPath(GetParam().name));
  ASSERT_GT(b.size(), 57u);
  std::set<std::uint32_t> colours;
  // Walks the pixels as one run of three-byte groups. That fits only because the rows of 120 and
  // 60 bytes carry no padding; with a width that needs it, the groups would drift out of step
  // after the first row.
  for (std::size_t i = 54; i + 2 < b.size(); i += 3)
    colours.insert(b[i] | b[i + 1] << 8 | b[i + 2] << 16);
  EXPECT_GT(colours.size(), 8u) << "a picture, not a filled rectangle";
}

INSTANTIATE_TEST_SUITE_P(Files, AssetBitmap, ::testing::ValuesIn(kBitmaps),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// Icons: a directory, then per image a BITMAPINFOHEADER of double height,
// an optional palette, the XOR bitmap and the 1-bit AND mask.

struct IconImage {
  // The fields stay 0 until the layout has been checked, so an image that was given up early also
  // fails the callers' size and mask checks.
  int width = 0;
  int height = 0;
  int depth = 0;
  int transparent = 0;           // AND mask bits set
  int visibleUnderMask = 0;      // XOR pixels not black where the mask is set
};

// Parses the image the directory entry at `entry` names; records failures.
IconImage parseIconImage(const Bytes& b, int entry) {
  IconImage img;
  // The directory is a 6-byte header followed by 16 bytes per entry: entry 0 starts at 6, entry 1
  // at 22.
  const std::size_t dir = 6 + 16 * static_cast<std::size_t>(entry);
  if (b.size() < dir + 16) {
    ADD_FAILURE() << "directory entry " << entry << " cut off";
    return img;
  }
  // The directory has one byte per dimension, and 0 stands for 256.
  const int w = b[dir] ? b[dir] : 256;
  const int h = b[dir + 1] ? b[dir + 1] : 256;
  const std::uint32_t bytes = le32(b, dir + 8);
  const std::uint32_t offset = le32(b, dir + 12);
  EXPECT_EQ(le16(b, dir + 4), 1u) << "planes in the directory";
  // Added in 64 bits, because a 32-bit sum could wrap and pass: offset 0xFFFFFFFF plus 40 bytes
  // would come out as 39. The minimum of 40 keeps the header reads below inside the image.
  if (offset + static_cast<std::uint64_t>(bytes) > b.size() || bytes < 40) {
    ADD_FAILURE() << "image " << entry << " lies outside the file";
    return img;
  }
  const std::size_t at = offset;
  EXPECT_EQ(le32(b, at), 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(sle32(b, at + 4), w);
  // A 32-pixel icon therefore states a height of 64, although each of its two bitmaps has 32 rows.
  EXPECT_EQ(sle32(b, at + 8), 2 * h) << "height counts XOR bitmap and AND mask";
  EXPECT_EQ(le16(b, at + 12), 1u) << "planes";
  EXPECT_EQ(le32(b, at + 16), 0u) << "uncompressed";
  const int depth = static_cast<int>(le16(b, at + 14));
  EXPECT_EQ(le16(b, dir + 6), static_cast<std::uint32_t>(depth)) << "depth in the directory";
  std::size_t paletteEntries = 0;
  if (depth <= 8) {
    const std::uint32_t used = le32(b, at + 32);
    // A count of 0 means the full palette, 256 entries at 8 bits. Depths above 8 have no palette
    // here, so their XOR bitmap follows the header directly.
    paletteEntries = used ? used : (std::size_t{1} << depth);
    EXPECT_EQ(paletteEntries, std::size_t{1} << depth) << "full palette";
  }
  // Rows are padded to 32 bits. At width 32 a row takes 96 bytes with 24-bit pixels, 32 bytes with
  // 8-bit pixels and 4 bytes in the mask; a 16-pixel mask row also takes 4.
  const std::size_t xorStride = ((static_cast<std::size_t>(w) * depth + 31) / 32) * 4;
  const std::size_t andStride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
  const std::size_t xorAt = at + 40 + 4 * paletteEntries;
  const std::size_t andAt = xorAt + xorStride * h;
  // For a 32 x 32 image, 24 bits give 40 + 3072 + 128 = 3240 bytes, and 8 bits give 40 + 1024 +
  // 1024 + 128 = 2216 with the palette.
  const std::size_t end = andAt + andStride * h;
  EXPECT_EQ(end, at + bytes) << "header, palette, XOR bitmap and AND mask fill the image";
  // The EXPECT above records a mismatch but lets the function go on, so the end is tested again
  // before the loop indexes the bitmap rows with unchecked []. The loop knows only the 8-bit and
  // 24-bit pixel layouts.
  if (end > b.size() || (depth != 8 && depth != 24)) {
    ADD_FAILURE() << "cannot read the pixels of image " << entry << " (depth " << depth << ")";
    return img;
  }
  img.width = w;
  img.height = h;
  img.depth = depth;
  // Both bitmaps store their rows in the same order, so one y serves both, and no flip is needed
  // for mere counts.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The leftmost pixel is the top bit of its byte: x = 10 is tested in byte 1 with 0x80 >> 2 =
      // 0x20. Pixels with a clear mask bit are opaque and skipped.
      if (!(b[andAt + y * andStride + x / 8] & (0x80 >> (x % 8)))) continue;
      ++img.transparent;
      bool black;
      if (depth == 24) {
        const std::size_t p = xorAt + y * xorStride + 3 * x;
        black = !b[p] && !b[p + 1] && !b[p + 2];
      } else {
        // An 8-bit pixel is an index into the palette after the header. Entries are four bytes
        // long; the fourth is reserved and not compared.
        const std::size_t p = at + 40 + 4 * b[xorAt + y * xorStride + x];
        black = !b[p] && !b[p + 1] && !b[p + 2];
      }
      // Windows combines the XOR pixel with the screen where the mask is set, so anything but
      // black would show as inverted colours instead of transparency.
      if (!black) ++img.visibleUnderMask;
    }
  }
  return img;
}

struct IconCase {
  const char* name;
  int depth;
};

void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

const IconCase kIcons[] = {
    {"restart.ico", 24}, {"logoff.ico", 24}, {"shutdown.ico", 24},
    {"documents.ico", 8}, {"fallback.ico", 8},
};

class AssetIcon : public ::testing::TestWithParam<IconCase> {};

TEST_P(AssetIcon, HoldsOne32x32ImageWithAMask) {
  const IconCase& c = GetParam();
  const Bytes b = readFile(assetPath(c.name));
  ASSERT_GE(b.size(), 22u) << c.name;
  EXPECT_EQ(le16(b, 0), 0u) << "reserved";
  EXPECT_EQ(le16(b, 2), 1u) << "type: icon";
  ASSERT_EQ(le16(b, 4), 1u) << "exactly one image";
  // With a single entry the directory ends at 6 + 16 = 22. Bytes 14 and 18 are the size and offset
  // fields of entry 0.
  EXPECT_EQ(le32(b, 18), 22u) << "image right after the directory";
  EXPECT_EQ(le32(b, 14) + 22u, b.size()) << "nothing after the image";

  const IconImage img = parseIconImage(b, 0);
  EXPECT_EQ(img.width, 32);
  EXPECT_EQ(img.height, 32);
  EXPECT_EQ(img.depth, c.depth);
  EXPECT_GT(img.transparent, 0) << "the mask leaves the corners transparent";
  EXPECT_LT(img.transparent, 32 * 32 / 2) << "the shape covers most of the icon";
  EXPECT_EQ(img.visibleUnderMask, 0) << "XOR pixels are black where the mask is set";
}

INSTANTIATE_TEST_SUITE_P(Files, AssetIcon, ::testing::ValuesIn(kIcons),
                         [](const auto& info) { return caseName(info.param.name); });

// Kept apart from the AssetIcon cases because this file may hold two images. One image of 32 x 32
// is enough; a second may be 32 or 16 pixels wide. The depth is left to parseIconImage, which
// takes 8 or 24 bits.
TEST(AssetApplicationIcon, Holds32And16PixelImagesWithMasks) {
  const Bytes b = readFile(assetPath("app.ico"));
  ASSERT_GE(b.size(), 22u);
  EXPECT_EQ(le16(b, 2), 1u) << "type: icon";
  const int count = static_cast<int>(le16(b, 4));
  ASSERT_GE(count, 1);
  ASSERT_LE(count, 2);
  std::set<int> sizes;
  for (int i = 0; i < count; ++i) {
    const IconImage img = parseIconImage(b, i);
    EXPECT_EQ(img.width, img.height);
    sizes.insert(img.width);
    EXPECT_GT(img.transparent, 0) << "image " << i;
    EXPECT_LT(img.transparent, img.width * img.height) << "image " << i;
    EXPECT_EQ(img.visibleUnderMask, 0) << "image " << i;
  }
  EXPECT_TRUE(sizes.count(32)) << "a 32 x 32 image for the desktop and Explorer";
  for (int s : sizes) EXPECT_TRUE(s == 32 || s == 16) << s;
}

// ---------------------------------------------------------------------------
// Sounds: canonical 44-byte RIFF WAVE header, PCM 22050 Hz mono 16-bit.

struct SoundCase {
  const char* name;
  // The two sizes differ by the 44 header bytes: 50220 - 44 = 50176 and 17098 - 44 = 17054.
  std::size_t fileSize;
  std::uint32_t dataSize;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

const SoundCase kSounds[] = {
    {"slide.wav", 50220, 50176},
    {"added.wav", 17098, 17054},
};

class AssetSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(AssetSound, IsCanonicalPcmMono16Bit) {
  const SoundCase& c = GetParam();
  const Bytes b = readFile(assetPath(c.name));
  EXPECT_EQ(b.size(), c.fileSize);
  ASSERT_GE(b.size(), 44u) << c.name;
  EXPECT_EQ(tag(b, 0, 4), "RIFF");
  // The RIFF size leaves out the tag and the size field themselves, so slide.wav states 50220 - 8
  // = 50212.
  EXPECT_EQ(le32(b, 4), b.size() - 8) << "RIFF chunk size";
  EXPECT_EQ(tag(b, 8, 4), "WAVE");
  EXPECT_EQ(tag(b, 12, 4), "fmt ");
  EXPECT_EQ(le32(b, 16), 16u) << "plain PCM format chunk";
  EXPECT_EQ(le16(b, 20), 1u) << "PCM";
  EXPECT_EQ(le16(b, 22), 1u) << "mono";
  EXPECT_EQ(le32(b, 24), 22050u) << "sample rate";
  // 22050 samples of two bytes each.
  EXPECT_EQ(le32(b, 28), 44100u) << "bytes per second";
  EXPECT_EQ(le16(b, 32), 2u) << "block align";
  EXPECT_EQ(le16(b, 34), 16u) << "bits per sample";
  EXPECT_EQ(tag(b, 36, 4), "data");
  EXPECT_EQ(le32(b, 40), c.dataSize);
}

TEST_P(AssetSound, IsAudibleAndEndsInSilence) {
  const Bytes b = readFile(assetPath(GetParam().name));
  ASSERT_GT(b.size(), 44u + 200u);
  int peak = 0;
  // The cast to int16_t restores the sign, so FF FF counts as -1. The absolute value is taken as
  // an int, so -32768 becomes 32768 without overflow and fails the clipping check.
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(le16(b, i)))));
  EXPECT_GT(peak, 4000) << "loud enough to hear";
  EXPECT_LT(peak, 32767) << "not clipped";
  const int last = static_cast<std::int16_t>(le16(b, b.size() - 2));
  EXPECT_LT(std::abs(last), 200) << "fades out instead of ending in a click";
}

INSTANTIATE_TEST_SUITE_P(Files, AssetSound, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// The language file: single-byte text in the preference dialect.

using Groups = std::map<std::string, std::map<std::string, std::string>>;

// Changes ASCII letters only, whatever the locale, so single-byte umlauts pass through unchanged.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Groups and keys as the program's own preference parser sees them; a key
// seen twice in a group is a fault of its own (the program reads the first).
Groups parseLanguageFile(std::vector<std::string>& duplicates) {
  Groups groups;
  PreferenceFile file;
  // A file that cannot be opened gives no groups, and the tests then stop at their ASSERT on
  // groups.count.
  if (!file.open(ORNILO_LANG_FILE)) return groups;
  std::string group;
  for (const PreferenceLine& line : file.lines) {
    if (line.kind == PreferenceLine::Group) {
      group = lower(line.name);
      // Creates the group even if no key follows, so that an empty group still counts in
      // groups.size().
      groups[group];
    } else if (line.kind == PreferenceLine::Key) {
      const std::string key = lower(line.name);
      // Keys before the first group line land in the group "". emplace keeps the value already
      // there, so the first of two equal keys wins, while the second is reported as "german/7",
      // for instance.
      if (groups[group].count(key)) duplicates.push_back(group + "/" + key);
      groups[group].emplace(key, line.value);
    }
  }
  file.close();
  return groups;
}

class AssetLanguageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const Bytes b = readFile(ORNILO_LANG_FILE);
    // A fatal failure in SetUp keeps the test body from running, so a missing file is reported
    // here once per test.
    ASSERT_FALSE(b.empty()) << ORNILO_LANG_FILE;
    text_.assign(b.begin(), b.end());
  }
  std::string text_;
};

TEST_F(AssetLanguageFile, IsSingleByteTextWithCrLfLines) {
  ASSERT_GE(text_.size(), 3u);
  EXPECT_NE(text_.substr(0, 3), "\xEF\xBB\xBF") << "no UTF-8 byte-order mark";
  for (std::size_t i = 0; i < text_.size(); ++i) {
    // Plain char may be signed; an umlaut such as E4 would then be negative and be taken for a
    // control byte below.
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c == '\n') {
      EXPECT_TRUE(i > 0 && text_[i - 1] == '\r') << "bare LF at byte " << i;
    } else if (c == '\r') {
      EXPECT_TRUE(i + 1 < text_.size() && text_[i + 1] == '\n') << "bare CR at byte " << i;
    } else {
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "control byte " << int(c) << " at " << i;
    }
    // A lead byte followed by a continuation byte is how UTF-8 writes ä;
    // in Windows-1252 German text that pair does not occur.
    if (c >= 0xC2 && c <= 0xF4 && i + 1 < text_.size()) {
      // For example, C3 A4 is caught as a pair, while a single E4 followed by the letter c (63)
      // passes.
      const auto next = static_cast<unsigned char>(text_[i + 1]);
      EXPECT_FALSE(next >= 0x80 && next <= 0xBF) << "UTF-8 sequence at byte " << i;
    }
  }
  EXPECT_EQ(text_.substr(text_.size() - 2), "\r\n") << "last line ends too";
}

TEST_F(AssetLanguageFile, HasGermanAndEnglishLabels1To45) {
  std::vector<std::string> duplicates;
  const Groups groups = parseLanguageFile(duplicates);
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(duplicates.empty()) << duplicates.front();
  std::set<std::string> wanted;
  for (int n = 1; n <= 45; ++n) wanted.insert(std::to_string(n));
  for (const char* name : {"german", "english"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(groups.count(name));
    std::set<std::string> keys;
    for (const auto& [key, value] : groups.at(name)) {
      keys.insert(key);
      EXPECT_FALSE(value.empty()) << "key " << key;
      EXPECT_NE(value, "Error") << "key " << key;
    }
    // Comparing whole sets finds missing and surplus keys alike. Keys are compared as text, so
    // "01" does not stand in for "1".
    EXPECT_EQ(keys, wanted);
  }
  EXPECT_EQ(groups.count(""), 0u) << "no labels outside a group";
  const std::size_t groupCount = groups.size();
  EXPECT_EQ(groupCount, 3u) << "german, english and web";
}

// The three web pages of the information menu, as full addresses.
TEST_F(AssetLanguageFile, HasTheThreeWebAddresses) {
  std::vector<std::string> duplicates;
  const Groups groups = parseLanguageFile(duplicates);
  ASSERT_TRUE(groups.count("web"));
  std::set<std::string> keys;
  for (const auto& [key, value] : groups.at("web")) {
    keys.insert(key);
    // compare() on the first 7 or 8 characters is a prefix test; a shorter value simply compares
    // unequal.
    EXPECT_EQ(value.compare(0, 7, "http://") == 0 || value.compare(0, 8, "https://") == 0, true)
        << key << " = " << value;
    EXPECT_EQ(value.find_first_of(" \"\t"), std::string::npos) << key << " = " << value;
  }
  EXPECT_EQ(keys, (std::set<std::string>{"home", "help", "download"}));
}

// The labels as the program loads them: every one of the 45 present in
// both languages, and the two languages different.
TEST_F(AssetLanguageFile, ProgramLoadsEveryLabelInBothLanguages) {
  LabelTable german, english;
  loadLabels(german, "Deutsch", ORNILO_LANG_FILE);
  loadLabels(english, "Englisch", ORNILO_LANG_FILE);
  int same = 0;
  for (int n = 1; n <= 45; ++n) {
    SCOPED_TRACE("label " + std::to_string(n));
    EXPECT_FALSE(german.text[n].empty());
    EXPECT_NE(german.text[n], "Error");
    EXPECT_FALSE(english.text[n].empty());
    EXPECT_NE(english.text[n], "Error");
    // Adds 1 for each label that reads the same in both tables; up to nine are tolerated.
    same += german.text[n] == english.text[n];
  }
  // Names such as "Internet Explorer" or "Position" may be the same.
  EXPECT_LT(same, 10) << "the English labels are mostly the German ones";
}

TEST_F(AssetLanguageFile, GermanLabelsUseSingleByteUmlauts) {
  std::vector<std::string> duplicates;
  const Groups groups = parseLanguageFile(duplicates);
  ASSERT_TRUE(groups.count("german"));
  // Counts bytes that are one of the seven Windows-1252 codes for the German umlauts and sharp s.
  // One hit is enough.
  int umlauts = 0;
  for (const auto& [key, value] : groups.at("german"))
    for (char c : value)
      if (std::string("\xE4\xF6\xFC\xC4\xD6\xDC\xDF").find(c) != std::string::npos) ++umlauts;
  EXPECT_GT(umlauts, 0) << "German text written with ae/oe/ue or in another encoding";
}

// ---------------------------------------------------------------------------
// The generator must reproduce the committed files byte for byte.

std::string shellQuote(const std::string& s) {
  // Single quotes make the shell take the text literally. A quote inside it has to close the
  // string, add an escaped quote and open it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The configured interpreter comes first, then python3 from the search path, tried by running an
// empty program. An empty result means that neither was found.
std::string findPython() {
  const std::string configured = ORNILO_PYTHON;
  if (!configured.empty() && fs::exists(configured)) return configured;
  if (std::system("python3 -c '' >/dev/null 2>&1") == 0) return "python3";
  return std::string();
}

// Other file types in the directory are ignored, and the set makes the comparison independent of
// the listing order.
std::set<std::string> generatedNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".bmp" || ext == ".ico" || ext == ".wav") names.insert(e.path().filename().string());
  }
  return names;
}

TEST(AssetGenerator, ReproducesTheCommittedFiles) {
  const std::string python = findPython();
  // tools/test-all.sh installs python3: without it the set-up is broken, and
  // a skip would be counted as a pass.
  ASSERT_FALSE(python.empty()) << "python3 is not available: install it (tools/test-all.sh does)";

  // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer. The
  // new directory starts empty, so what is found there later comes from this run.
  std::string pattern = (fs::temp_directory_path() / "ornilo-assets-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path out = pattern;
  const std::string cmd = python + " " + shellQuote(ORNILO_GENERATOR) + " " + shellQuote(out.string());
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  const std::set<std::string> made = generatedNames(out);
  // The loop below visits only generated names, so a committed file that the generator no longer
  // makes shows up here.
  EXPECT_EQ(made, generatedNames(ORNILO_ASSETS_DIR)) << "generated and committed files differ in name";
  // 11 bitmaps, 5 icons with app.ico as the sixth, and 2 sounds.
  EXPECT_EQ(made.size(), 19u);
  for (const std::string& name : made) {
    const Bytes fresh = readFile(out / name);
    const Bytes committed = readFile(assetPath(name));
    // Needed beside the comparison: two files that cannot be read would both be empty and count as
    // equal.
    EXPECT_FALSE(fresh.empty()) << name;
    EXPECT_TRUE(fresh == committed) << name << " differs from a fresh run of the generator";
  }
  fs::remove_all(out);
}

}  // namespace
