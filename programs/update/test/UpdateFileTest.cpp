// The update file reader, on real files: layout, magic, truncation and open failures.
#include <keysim/tools/UpdateFileWriter.h>

#include <update/UpdateFile.h>

#include <keysim/testing/TempFolder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace update::test {
namespace {

using keysim::testing::TempFolder;
using namespace keysim::tools;  // the update-file writer

// Expected messages for a short read and for a bad magic, compared byte for byte with
// UpdateContext::strMessage.
const std::string kReadMessage = "从数据文件中读出数据时错误。";
const std::string kMagicMessage = "所选文件不是有效的加密授权文件。";

// A file with content that differs in every field, so a field read from the wrong offset shows.
UpdateFileContent SampleContent(uint16_t binLength)
{
    UpdateFileContent content;
    content.chipIdText = "00112233445566778899AABBCCDDEEFF";
    content.verfCodeText = "0123456789ABCDEF";
    content.newKeyData = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                          0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
    content.binLength = binLength;
    // Lengths from 0x8000 up carry no BIN: binData stays empty and the file gets no BIN bytes.
    if (binLength < kNoBin)
        content.binData = PatternBytes(binLength, 2);
    content.idData = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF};
    content.area0 = PatternBytes(kArea0Size, 4);
    content.area3 = PatternBytes(kArea3Size, 5);
    content.area2 = PatternBytes(kArea2Size, 6);
    return content;
}

// Copies count bytes of a raw record field into a vector, so gtest can compare and print them.
std::vector<uint8_t> Bytes(const uint8_t* data, size_t count) { return std::vector<uint8_t>(data, data + count); }

class UpdateFileTest : public ::testing::Test {
protected:
    // Writes the bytes and reads them into a record (which starts filled with 0xEE).
    bool Read(const std::vector<uint8_t>& bytes)
    {
        WriteBytes(Path(), bytes);
        // 0xEE marks each byte the reader did not write: a binLength of 0xEEEE, or a 0xEE right
        // after the BIN, shows a field left unread.
        std::memset(record_.get(), 0xEE, sizeof(UpdateRecord));
        // An open failure returns false before any read, leaving the record all 0xEE.
        if (!OpenUpdateFile(Path(), context_))
            return false;
        return ReadUpdateFile(*record_, context_);
    }
    std::string Path() const { return folder_.File("update.dat"); }

    // The state each short read must leave: kReadFailed, the fixed read message and a closed
    // handle.
    void ExpectReadFailure()
    {
        EXPECT_EQ(context_.nCode, kReadFailed);
        EXPECT_EQ(context_.strMessage, kReadMessage);
        EXPECT_EQ(context_.hFile, INVALID_HANDLE_VALUE) << "a failed read closes the file";
    }

    TempFolder folder_;
    UpdateContext context_;
    // The record holds at least 0x8000 BIN bytes; it lives on the heap and is filled whole on each
    // Read.
    std::unique_ptr<UpdateRecord> record_ = std::make_unique<UpdateRecord>();
};

// Every field lands in its place of the record, for files with and without a BIN.
TEST_F(UpdateFileTest, FieldsLandInTheRecordForEveryBinLength)
{
    // 0, 1 and 248 are small BINs, 0x7FFF is the largest carried one, and 0x8000 and 0xFFFF both
    // mean no BIN.
    for (uint16_t binLength :
         {uint16_t{0}, uint16_t{1}, uint16_t{248}, uint16_t{0x7FFF}, uint16_t{0x8000}, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(binLength);
        const UpdateFileContent content = SampleContent(binLength);
        const std::vector<uint8_t> bytes = SerializeUpdateFile(content);
        // Only lengths below kNoBin add bytes to the file: 248 adds 248, 0x8000 adds none.
        const size_t carried = binLength < kNoBin ? binLength : 0;
        ASSERT_EQ(bytes.size(), kFileSizeWithoutBin + carried);

        // Releases the handle that the previous pass's good read left open before update.dat is
        // rewritten.
        context_.CloseFile();
        ASSERT_TRUE(Read(bytes)) << context_.strMessage;
        EXPECT_EQ(context_.nCode, 0);
        EXPECT_EQ(context_.strMessage, "");
        EXPECT_NE(context_.hFile, INVALID_HANDLE_VALUE) << "the file stays open after a good read";

        const UpdateRecord& r = *record_;
        EXPECT_EQ(Bytes(r.magic, 16), Bytes(content.magic.data(), 16));
        EXPECT_EQ(ChipIdTextOf(r), content.chipIdText);
        // The record's chip ID text is NUL-terminated at index 32, right after its 32 characters.
        EXPECT_EQ(r.chipIdText[32], '\0');
        EXPECT_EQ(VerfCodeTextOf(r), content.verfCodeText);
        EXPECT_EQ(Bytes(r.newKeyData, 16), Bytes(content.newKeyData.data(), 16));
        EXPECT_EQ(r.binLength, binLength);
        EXPECT_EQ(Bytes(r.binData, carried), content.binData);
        // The byte right after the BIN must keep the fill value, since only binLength bytes are
        // read; the guard keeps the index inside binData.
        if (carried < kBinDataSize) {
            EXPECT_EQ(r.binData[carried], 0xEE) << "nothing is read past the BIN";
        }
        EXPECT_EQ(Bytes(r.idData, 16), Bytes(content.idData.data(), 16));
        EXPECT_EQ(Bytes(r.area0, kArea0Size), content.area0);
        EXPECT_EQ(Bytes(r.area3, kArea3Size), content.area3);
        EXPECT_EQ(Bytes(r.area2, kArea2Size), content.area2);
    }
}

// The largest BIN fills binData but for its last byte, in a file of 65,635 bytes.
TEST_F(UpdateFileTest, LargestBinFillsAllButTheLastByte)
{
    const std::vector<uint8_t> bytes = SerializeUpdateFile(SampleContent(0x7FFF));
    // 32868 bytes without a BIN plus 0x7FFF = 32767 BIN bytes gives 65635.
    ASSERT_EQ(bytes.size(), 65635u);
    ASSERT_TRUE(Read(bytes));
    // 84 is binData's file offset: 16 magic + 33 chip ID text + 17 verfCodeText + 16 new key + 2
    // length bytes.
    EXPECT_EQ(record_->binData[0x7FFE], bytes[84 + 0x7FFE]);
    // Index 0x7FFF lies inside binData but past the BIN, so it keeps the fill byte.
    EXPECT_EQ(record_->binData[0x7FFF], 0xEE);
}

// Bytes after area 2 stay unread: the next read of the still-open file returns them.
TEST_F(UpdateFileTest, ExtraBytesAfterTheLastFieldAreNotRead)
{
    std::vector<uint8_t> bytes = SerializeUpdateFile(SampleContent(10));
    const std::vector<uint8_t> extra = {'t', 'a', 'i', 'l', 0, 1, 2};
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    ASSERT_TRUE(Read(bytes));
    // Area 2 still matching shows the tail did not shift any field.
    EXPECT_EQ(Bytes(record_->area2, kArea2Size), SampleContent(10).area2);

    // The handle sits right after area 2, so a raw ReadFile of up to 16 bytes returns just the 7
    // extra bytes; got says how many came back.
    std::vector<uint8_t> rest(16, 0);
    DWORD got = 0;
    ASSERT_TRUE(::ReadFile(context_.hFile, rest.data(), 16, &got, nullptr));
    rest.resize(got);
    EXPECT_EQ(rest, extra);
}

struct MagicCase {
    const char* name;
    std::array<uint8_t, 16> magic;
    bool accepted;
};

TEST_F(UpdateFileTest, MagicComparesAsACStringUpToItsNul)
{
    // The accepted magic is 13 letters and a NUL at byte 13; bytes 14 and 15 are ignored, while
    // case, length, one changed letter or a missing NUL reject the file.
    const MagicCase cases[] = {
        {"any two bytes after the NUL",
         {'q', 'z', 'b', 'i', 'n', 'a', 'u', 't', 'h', 'd', 'a', 't', 'a', 0, 0xFF, 'X'},
         true},
        {"zeros after the NUL", {'q', 'z', 'b', 'i', 'n', 'a', 'u', 't', 'h', 'd', 'a', 't', 'a', 0, 0, 0}, true},
        {"upper case", {'Q', 'Z', 'B', 'I', 'N', 'A', 'U', 'T', 'H', 'D', 'A', 'T', 'A', 0, 0, 0}, false},
        {"no NUL at byte 13", {'q', 'z', 'b', 'i', 'n', 'a', 'u', 't', 'h', 'd', 'a', 't', 'a', 'x', 'y', 0}, false},
        {"one letter short", {'q', 'z', 'b', 'i', 'n', 'a', 'u', 't', 'h', 'd', 'a', 't', 0, 0, 0, 0}, false},
        {"one letter changed", {'q', 'z', 'b', 'i', 'n', 'a', 'u', 't', 'h', 'd', 'a', 't', 'e', 0, 0, 0}, false},
        {"no NUL at all", {'q', 'z', 'b', 'i', 'n', 'a', 'u', 't', 'h', 'd', 'a', 't', 'a', 'q', 'z', 'b'}, false},
        {"all zeros", {}, false},
    };
    for (const MagicCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a closed file and a cleared code and message, so an earlier case's
        // result cannot satisfy this one's checks.
        context_.CloseFile();
        context_.nCode = 0;
        context_.strMessage.clear();
        UpdateFileContent content = SampleContent(0);
        content.magic = c.magic;
        const bool read = Read(SerializeUpdateFile(content));
        EXPECT_EQ(read, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(context_.nCode, kBadMagic);
            EXPECT_EQ(context_.strMessage, kMagicMessage);
            EXPECT_NE(context_.hFile, INVALID_HANDLE_VALUE) << "a bad magic leaves the file open";
            EXPECT_EQ(record_->binLength, 0xEEEE) << "nothing is read after a bad magic";
        }
    }
}

// A file that ends anywhere before the last byte of area 2, inside any field: -1181, closed.
TEST_F(UpdateFileTest, TruncationInsideEveryFieldFailsAndClosesTheFile)
{
    constexpr size_t kBin = 300;
    const std::vector<uint8_t> whole = SerializeUpdateFile(SampleContent(kBin));
    // OffsetsFor gives each field's file offset for a 300-byte BIN; o.end is where area 2 ends.
    const FieldOffsets o = OffsetsFor(kBin);
    const struct {
        const char* field;
        size_t start, end;
    } fields[] = {
        {"magic", o.magic, o.chipIdText},
        {"chipIdText", o.chipIdText, o.verfCodeText},
        {"verfCodeText", o.verfCodeText, o.newKeyData},
        {"newKeyData", o.newKeyData, o.binLength},
        {"binLength", o.binLength, o.binData},
        {"binData", o.binData, o.idData},
        {"idData", o.idData, o.area0},
        {"area0", o.area0, o.area3},
        {"area3", o.area3, o.area2},
        {"area2", o.area2, o.end},
    };
    for (const auto& f : fields) {
        // Three cuts per field: at its start, so it gets no bytes; one byte in; and one byte short
        // of its end. For the 2-byte binLength the last two cuts are the same.
        for (size_t length : {f.start, f.start + 1, f.end - 1}) {
            if (f.start == 0 && length == 0 && std::string(f.field) != "magic")
                continue;
            SCOPED_TRACE(std::string(f.field) + " cut at " + std::to_string(length));
            context_.CloseFile();
            context_.nCode = 0;
            context_.strMessage.clear();
            EXPECT_FALSE(Read(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length))));
            ExpectReadFailure();
        }
    }
}

TEST_F(UpdateFileTest, EmptyFileIsAReadFailure)
{
    // Zero bytes fail at the first field like any other cut, not at open.
    EXPECT_FALSE(Read({}));
    ExpectReadFailure();
}

// A file without a BIN is complete at 32,868 bytes: one byte less fails.
TEST_F(UpdateFileTest, FileWithoutBinIsCompleteAtItsFixedSize)
{
    // 0 and 0x8000 both give the 32868-byte layout: 84 bytes up to binData, then idData and the
    // three areas.
    for (uint16_t binLength : {uint16_t{0}, uint16_t{0x8000}}) {
        SCOPED_TRACE(binLength);
        std::vector<uint8_t> bytes = SerializeUpdateFile(SampleContent(binLength));
        ASSERT_EQ(bytes.size(), 32868u);
        context_.CloseFile();
        EXPECT_TRUE(Read(bytes));
        // Losing area 2's last byte alone is enough to fail the read.
        bytes.pop_back();
        context_.CloseFile();
        EXPECT_FALSE(Read(bytes));
        ExpectReadFailure();
    }
}

TEST_F(UpdateFileTest, MissingFileNamesThePathAfterTheColon)
{
    // The parent folder does not exist, so the open fails; the non-ASCII name checks that the path
    // is echoed unchanged.
    const std::string missing = folder_.File("no such folder/不存在.dat");
    EXPECT_FALSE(OpenUpdateFile(missing, context_));
    EXPECT_EQ(context_.nCode, kCannotOpenFile);
    // The message is a fixed prefix ending in a full-width colon, followed directly by the path as
    // given.
    EXPECT_EQ(context_.strMessage, "不能打开要导入的数据文件：" + missing);
    EXPECT_EQ(context_.hFile, INVALID_HANDLE_VALUE);

    UpdateContext empty;
    // An empty path gives the prefix alone.
    EXPECT_FALSE(OpenUpdateFile("", empty));
    EXPECT_EQ(empty.nCode, kCannotOpenFile);
    EXPECT_EQ(empty.strMessage, "不能打开要导入的数据文件：");

    UpdateContext folder;
    // A folder exists but still cannot be opened as the update file.
    EXPECT_FALSE(OpenUpdateFile(folder_.Path(), folder));
    EXPECT_EQ(folder.nCode, kCannotOpenFile);
}

// Another program may hold the file open for writing while it is read.
TEST_F(UpdateFileTest, FileIsSharedForReadingAndWriting)
{
    WriteBytes(Path(), SerializeUpdateFile(SampleContent(0)));
    // This handle already has write access, so OpenUpdateFile succeeds only if it opens with
    // FILE_SHARE_WRITE; otherwise Windows refuses the second open with a sharing violation.
    HANDLE writer = ::CreateFileA(Path().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(OpenUpdateFile(Path(), context_));
    EXPECT_TRUE(ReadUpdateFile(*record_, context_));
    ::CloseHandle(writer);
}

// ReadField: a count of 0 succeeds without reading; after a failure that closed the file
// every further read is false and keeps the first failure's message and code.
TEST_F(UpdateFileTest, ReadFieldAfterAFailureKeepsTheFirstMessage)
{
    // Three bytes: reads of 0 and 2 succeed, then a 2-byte read finds only 1 byte left and fails.
    WriteBytes(Path(), {1, 2, 3});
    ASSERT_TRUE(OpenUpdateFile(Path(), context_));
    uint8_t buffer[8] = {};
    EXPECT_TRUE(ReadField(context_, buffer, 0));
    EXPECT_TRUE(ReadField(context_, buffer, 2));
    EXPECT_FALSE(ReadField(context_, buffer, 2));
    ExpectReadFailure();

    // Sentinels: a read on the closed file must return false without setting its own code or
    // message.
    context_.strMessage = "earlier";
    context_.nCode = -7;
    EXPECT_FALSE(ReadField(context_, buffer, 1));
    EXPECT_EQ(context_.strMessage, "earlier");
    EXPECT_EQ(context_.nCode, -7);
}

// Texts without a NUL count as texts of their field's full width.
TEST_F(UpdateFileTest, TextsWithoutNulTakeTheFieldsFullWidth)
{
    UpdateFileContent content = SampleContent(0);
    // Both texts are longer than their 33- and 17-byte file fields; the reader's texts come out at
    // exactly those widths.
    content.chipIdText = std::string(40, 'A');
    content.verfCodeText = std::string(20, '1');
    ASSERT_TRUE(Read(SerializeUpdateFile(content)));
    EXPECT_EQ(ChipIdTextOf(*record_), std::string(33, 'A'));
    EXPECT_EQ(VerfCodeTextOf(*record_), std::string(17, '1'));
}

// The context owns the file: it is closed when the context goes.
TEST_F(UpdateFileTest, ContextClosesTheFileWhenItEnds)
{
    WriteBytes(Path(), SerializeUpdateFile(SampleContent(0)));
    HANDLE handle = INVALID_HANDLE_VALUE;
    {
        UpdateContext context;
        ASSERT_TRUE(OpenUpdateFile(Path(), context));
        // Only the raw value is kept; the context closes the handle when it leaves this scope.
        handle = context.hFile;
    }
    // CloseHandle fails on a handle that is no longer open.
    EXPECT_FALSE(::CloseHandle(handle)) << "the handle was already closed";
}

// Opening again closes the file still open in the context first.
TEST_F(UpdateFileTest, OpeningAgainClosesTheFileFirst)
{
    WriteBytes(Path(), SerializeUpdateFile(SampleContent(0)));
    ASSERT_TRUE(OpenUpdateFile(Path(), context_));
    HANDLE first = context_.hFile;
    ASSERT_TRUE(OpenUpdateFile(Path(), context_));
    // The second open already closed first, so closing it again fails.
    EXPECT_FALSE(::CloseHandle(first));
}

}  // namespace
}  // namespace update::test
