// The simulated key's answers to the client's commands, straight on the model.
#include <keysim/model/ClientCommands.h>
#include <keysim/model/KeyModel.h>
#include <keysim/model/StateFile.h>

#include <gtest/gtest.h>

#include <vector>

namespace keysim {
namespace {

// The report length handed both to Receive and to PendingAnswer for every request.
constexpr size_t kReport = 256;

class KeyModelTest : public ::testing::Test {
protected:
    std::vector<uint8_t> Send(std::vector<uint8_t> dataAfterReportId)
    {
        // Report id 0x02 comes first, so in every test request the first byte given is the command
        // byte.
        std::vector<uint8_t> report = {0x02};
        report.insert(report.end(), dataAfterReportId.begin(), dataAfterReportId.end());
        key.Receive(report, kReport);
        return key.PendingAnswer(kReport);
    }
    static int16_t Status(const std::vector<uint8_t>& answer)
    {
        // Status is a signed 16-bit value with the low byte first: {0xFF, 0xFF} reads as -1.
        return static_cast<int16_t>(answer[0] | (answer[1] << 8));
    }
    int16_t Open()
    {
        const auto code = VerificationCode(key.State());
        std::vector<uint8_t> request = {0x87};
        request.insert(request.end(), code.begin(), code.end());
        // The request is 0x87, then the 8-byte verification code, then zeros up to 17 bytes.
        request.resize(17, 0);
        return Status(Send(request));
    }
    int16_t Page(uint8_t area, uint16_t offset, uint8_t count, uint8_t fill)
    {
        std::vector<uint8_t> request = {0x9D, area, static_cast<uint8_t>(offset & 0xFF),
                                        static_cast<uint8_t>(offset >> 8), count};
        request.resize(5 + count, fill);
        request.resize(133, 0);
        return Status(Send(request));
    }

    // Each test gets a fresh model built from default key state 0.
    KeyModel key{DefaultKeyState(0)};
};

TEST_F(KeyModelTest, NewDownloadKeyAnswersTheCodeThatOpensTheKey)
{
    std::vector<uint8_t> request = {0x86};
    // 33 bytes: the command, 16 bytes of old key, then 16 bytes of new key beginning 'a', 'b', 'c'
    // with the rest left 0xFF.
    request.resize(33, 0xFF);  // old key: the power-on key, all 0xFF
    request[17] = 'a';
    request[18] = 'b';
    request[19] = 'c';
    const auto answer = Send(request);
    ASSERT_EQ(Status(answer), 0);
    const auto code = VerificationCode(key.State());
    // After the two status bytes the answer carries 8 code bytes, equal to the verification code
    // of the state as changed by this request.
    EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 2, answer.begin() + 10),
              std::vector<uint8_t>(code.begin(), code.end()));

    std::vector<uint8_t> wrong = {0x87, 1, 2, 3, 4, 5, 6, 7, 8};
    wrong.resize(17, 0);
    // An arbitrary code padded to 17 bytes is refused.
    EXPECT_EQ(Status(Send(wrong)), client_status::kWrongVerificationCode);
    EXPECT_EQ(Open(), 0);

    // The old key must be the key's own.
    EXPECT_EQ(Status(Send(request)), client_status::kWrongDownloadKey);
}

TEST_F(KeyModelTest, CodesDependOnChipIdAndDownloadKey)
{
    KeyModel other{DefaultKeyState(1)};
    // Keys 0 and 1 differ, and the verification and download codes differ from each other.
    EXPECT_NE(VerificationCode(key.State()), VerificationCode(other.State()));
    EXPECT_NE(VerificationCode(key.State()), DownloadCode(key.State()));
    const auto before = VerificationCode(key.State());
    key.State().downloadKey[0] = 'x';
    EXPECT_NE(VerificationCode(key.State()), before);
}

TEST_F(KeyModelTest, DownloadsAndPagesNeedTheKeyOpen)
{
    // Before Open, a download start (0x81), a page (0x9D) and 0x99 are each refused as not open.
    EXPECT_EQ(Status(Send({0x81, 0x01})), client_status::kNotOpen);
    EXPECT_EQ(Page(0, 0, 128, 0xAB), client_status::kNotOpen);
    EXPECT_EQ(Status(Send({0x99})), client_status::kNotOpen);
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(Status(Send({0x81, 0x01})), 0);
    EXPECT_EQ(Status(Send({0x88})), 0);
    // After 0x88 a download block is refused as not open again, so after 0x88 the model no longer
    // counts the key as open.
    EXPECT_EQ(Status(Send({0x80, 0x01, 0x55})), client_status::kNotOpen);
}

TEST_F(KeyModelTest, AreasEndAtTheirSizesWithoutWritingThePageThere)
{
    ASSERT_EQ(Open(), 0);
    for (uint8_t area = 0; area < 4; ++area) {
        const size_t size = kAreaSizes[area];
        // The page is 128 bytes, or the whole area when it is smaller; at size-count it ends
        // exactly at the area end and is accepted.
        const uint8_t count = size >= 128 ? 128 : static_cast<uint8_t>(size);
        EXPECT_EQ(Page(area, static_cast<uint16_t>(size - count), count, 0x11), 0) << int(area);
        // A page that starts at the area end gets this status. A 2-byte page at size-1 crosses the
        // end and is refused as a bad page. The size and last-byte checks show neither refused
        // page wrote anything.
        EXPECT_EQ(Page(area, static_cast<uint16_t>(size), count, 0x22), -8050) << int(area);
        EXPECT_EQ(Page(area, static_cast<uint16_t>(size - 1), 2, 0x33), client_status::kBadPage) << int(area);
        EXPECT_EQ(key.State().client.areas[area].size(), size);
        EXPECT_EQ(key.State().client.areas[area][size - 1], 0x11) << int(area);
    }
    // Only areas 0 to 3 exist.
    EXPECT_EQ(Page(4, 0, 1, 0), client_status::kUnknownArea);
}

TEST_F(KeyModelTest, BinStopsAtTheModelLimit)
{
    // The model text sets the BIN limit here: 8 blocks of 248 give 1984 bytes, 64 more reach
    // exactly 2048, and one more byte is too large.
    key.State().modelText = "Lumo-2K";
    ASSERT_EQ(Open(), 0);
    // Starting the download with 0x00 leaves the BIN unencrypted, whereas 0x01 in the state-file
    // test marks it encrypted.
    ASSERT_EQ(Status(Send({0x81, 0x00})), 0);
    std::vector<uint8_t> block = {0x80, 248};
    block.resize(2 + 248, 0x5A);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Status(Send(block)), 0);  // 1984 bytes
    std::vector<uint8_t> last = {0x80, 64};
    last.resize(2 + 64, 0x5B);
    EXPECT_EQ(Status(Send(last)), 0);  // exactly 2048
    EXPECT_EQ(Status(Send({0x80, 1, 0})), client_status::kBinTooLarge);
    EXPECT_EQ(key.State().client.bin.size(), 2048u);
    EXPECT_FALSE(key.State().client.binEncrypted);
}

// A block or a page whose announced length runs past the request that arrived (a request
// cut on its way) is refused, and none of it is stored: no zeros in place of its tail.
TEST_F(KeyModelTest, BlockOrPageLongerThanItsRequestIsRefusedAndNothingStored)
{
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(Status(Send({0x81, 0x01})), 0);
    std::vector<uint8_t> block = {0x80, 248};
    block.resize(2 + 248, 0x5A);
    // 63 bytes after the report id make a 64-byte report, but the block announces 248 data bytes.
    const std::vector<uint8_t> cutBlock(block.begin(), block.begin() + 63);  // a report of 64 bytes
    EXPECT_EQ(Status(Send(cutBlock)), client_status::kBadBlock);
    EXPECT_TRUE(key.State().client.bin.empty());
    EXPECT_EQ(Status(Send(block)), 0);  // the whole block is taken
    EXPECT_EQ(key.State().client.bin, std::vector<uint8_t>(248, 0x5A));

    // The copy of area 2 shows that the cut page changed none of it.
    const std::vector<uint8_t> before = key.State().client.areas[2];
    std::vector<uint8_t> page = {0x9D, 2, 0, 0, 128};
    page.resize(5 + 128, 0x6B);
    const std::vector<uint8_t> cutPage(page.begin(), page.begin() + 63);
    EXPECT_EQ(Status(Send(cutPage)), client_status::kBadPage);
    EXPECT_EQ(key.State().client.areas[2], before);
    EXPECT_EQ(Status(Send(page)), 0);
    EXPECT_EQ(std::vector<uint8_t>(key.State().client.areas[2].begin(), key.State().client.areas[2].begin() + 128),
              std::vector<uint8_t>(128, 0x6B));
}

TEST_F(KeyModelTest, ModelTextAndFunctionNumberComeFromTheKeyState)
{
    key.State().modelText = "Lumo-24K";
    key.State().functionNumber = 255;
    const auto cos = Send({0xF2});
    EXPECT_EQ(Status(cos), 0);
    // The 0xF2 answer carries the model text as a NUL-terminated string from byte 2, after the
    // status.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cos.data() + 2)), "Lumo-24K");
    const auto func = Send({0x8C});
    // The 0x8C answer is checked byte by byte: 0, then the function number 255.
    EXPECT_EQ(func[0], 0);
    EXPECT_EQ(func[1], 255);
}

TEST_F(KeyModelTest, ClientStateSurvivesTheStateFile)
{
    ASSERT_EQ(Open(), 0);
    // A page ending at 28672 puts 0x77 at index 28671 of area 3.
    ASSERT_EQ(Page(3, 28672 - 128, 128, 0x77), 0);
    ASSERT_EQ(Status(Send({0x81, 0x01})), 0);
    // A 3-byte block after an encrypted start (0x01); the loaded state is expected to have
    // binLength 3 and binEncrypted set.
    ASSERT_EQ(Status(Send({0x80, 3, 9, 8, 7})), 0);
    ASSERT_EQ(Status(Send({0x97, 3, 0, 0})), 0);
    // 17 bytes from 0x40 to 0x50 follow 0x94. The first 16 are expected as the new download key,
    // and the 17th (0x50) as downloadKeyExtra.
    std::vector<uint8_t> update = {0x94};
    for (uint8_t i = 0; i < 17; ++i)
        update.push_back(static_cast<uint8_t>(0x40 + i));
    ASSERT_EQ(Status(Send(update)), 0);

    std::vector<KeyState> saved = {key.State()};
    std::vector<KeyState> loaded = {DefaultKeyState(0)};
    // The state is formatted and parsed back into a default state. An equal verification code
    // shows the chip id and download key survived the round trip.
    ParseStateFile(FormatStateFile(saved), loaded);
    const ClientKeyState& c = loaded[0].client;
    EXPECT_EQ(c.bin, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_TRUE(c.binEncrypted);
    EXPECT_EQ(c.binLength, 3);
    EXPECT_EQ(c.downloadKeyExtra, 0x50);
    EXPECT_EQ(c.areas[3][28671], 0x77);
    EXPECT_EQ(loaded[0].downloadKey, std::vector<uint8_t>(update.begin() + 1, update.begin() + 17));
    EXPECT_EQ(VerificationCode(loaded[0]), VerificationCode(key.State()));

    std::vector<KeyState> bad = {DefaultKeyState(0)};
    // A state file that gives area_1 only two bytes throws instead of loading.
    EXPECT_THROW(ParseStateFile("[key 0]\narea_1 = 0011\n", bad), std::runtime_error);
}

}  // namespace
}  // namespace keysim
