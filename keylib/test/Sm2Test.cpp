// The SM2 methods against the simulated key: the request bytes and chunks on the
// wire, round trips of buffers and texts, the standard's example key pair and
// ciphertext, the PIN, the status tests in their order, the outputs after a
// failure, and the arguments refused before the key is reached.
#include <keysim/testing/SimulatedKeys.h>
#include <keysim/testing/Sm2Example.h>

#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace keylib {
namespace {

using keysim::testing::Bytes;
using keysim::testing::Concat;
using keysim::testing::Fill;
using keysim::testing::SimulatedKeys;
using keysim::testing::Slice;

// The example of GB/T 32918.5.
const std::string& kExamplePrivate = keysim::testing::kSm2ExamplePrivate;
const std::string& kExampleX = keysim::testing::kSm2ExampleX;
const std::string& kExampleY = keysim::testing::kSm2ExampleY;
const std::string& kExampleCipher = keysim::testing::kSm2ExampleCipher;
const std::string& kExampleMessage = keysim::testing::kSm2ExampleMessage;

// Reads the text two digits at a time, so a trailing odd digit is dropped; a pair that starts with
// a non-hex character makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Keeps the first N decoded bytes, so the text must hold at least 2N hex digits; any digits past
// those are ignored.
template <size_t N> std::array<uint8_t, N> ArrayFromHex(const std::string& hex)
{
    std::array<uint8_t, N> array{};
    const std::vector<uint8_t> bytes = FromHex(hex);
    std::copy_n(bytes.begin(), N, array.begin());
    return array;
}

// A simulated key that already holds the example pair.
keysim::testing::Adjust ExamplePair()
{
    // The pair is placed in key 0's configuration before the server starts, so tests using it send
    // no key-setting request and their request counts start at zero.
    return [](keysim::ServerConfig& config) {
        config.keys[0].sm2.privateKey = ArrayFromHex<32>(kExamplePrivate);
        config.keys[0].sm2.publicX = ArrayFromHex<32>(kExampleX);
        config.keys[0].sm2.publicY = ArrayFromHex<32>(kExampleY);
    };
}

// Bytes i * 13 + 5 modulo 256, e.g. 5, 18, 31; 13 is odd, so any 256 consecutive bytes all differ
// and a misplaced chunk shows in a comparison.
std::vector<uint8_t> Pattern(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}

// The 16-byte PIN field of a request: the PIN's bytes, then zeros, e.g. "123456" gives six digit
// bytes and ten zeros.
std::vector<uint8_t> PinField(const std::string& pin)
{
    return Concat({std::vector<uint8_t>(pin.begin(), pin.end()), Fill(16 - pin.size(), 0)});
}

TEST(Sm2Buffers, RoundTripInChunksOf128And225)
{
    // Lengths 1, 128, 129 and 300 give one, one, two and three chunks: a lone short chunk, one
    // exact chunk, and a short last chunk after full ones.
    for (size_t length : {1u, 128u, 129u, 300u}) {
        SimulatedKeys sim(1, ExamplePair());
        const std::string path = sim.DevicePath(0);
        Lumo lumo;
        std::vector<uint8_t> plain = Pattern(length);
        // Each chunk carries up to 128 plain bytes and its ciphertext is 97 bytes longer, so 300
        // bytes make 3 chunks and 300 + 291 = 591 cipher bytes.
        const size_t chunks = (length + 127) / 128;
        const size_t cipherLength = length + 97 * chunks;
        // Three 0xAA guard bytes after the expected end reveal any write past it.
        std::vector<uint8_t> cipher(cipherLength + 3, 0xAA);
        ASSERT_EQ(lumo.SM2_EncBuf(plain, cipher, static_cast<int16_t>(length), path), result::Success) << length;
        EXPECT_EQ(Slice(cipher, cipherLength, 3), Fill(3, 0xAA));  // nothing past the cipher bytes

        const auto encryptions = sim.Requests(0);
        ASSERT_EQ(encryptions.size(), chunks);
        for (size_t c = 0; c < chunks; ++c) {
            // The plain bytes of chunk c: 128 for each full chunk, and for 300 the last one takes
            // 300 - 256 = 44.
            const size_t m = std::min<size_t>(128, length - 128 * c);
            // An encryption request is report id 02, command 34, the length byte, the plain bytes
            // and a zero after them.
            EXPECT_EQ(Slice(encryptions[c], 0, 3 + m + 1),
                      Concat({Bytes("02 34"), {static_cast<uint8_t>(m)}, Slice(plain, 128 * c, m), {0}}));
            // Full chunks encrypt to 225 bytes (128 + 97), so chunk c's ciphertext starts at 225 *
            // c.
            EXPECT_EQ(cipher[225 * c], 0x04) << "chunk " << c << " starts with its point";
        }

        std::vector<uint8_t> back(length, 0x55);
        ASSERT_EQ(lumo.SM2_DecBuf(cipher, back, static_cast<int16_t>(cipherLength), "123456", path), result::Success);
        EXPECT_EQ(back, plain) << length;
        const auto all = sim.Requests(0);
        ASSERT_EQ(all.size(), 2 * chunks);
        for (size_t c = 0; c < chunks; ++c) {
            // Decryption walks the ciphertext in 225-byte chunks; for 300 the last is 591 - 450 =
            // 141 = 44 + 97 bytes.
            const size_t m = std::min<size_t>(225, cipherLength - 225 * c);
            // A decryption request is 02 35, the 16-byte PIN field and the length byte, 19 bytes
            // before the chunk's data.
            EXPECT_EQ(
                Slice(all[chunks + c], 0, 19 + m),
                Concat({Bytes("02 35"), PinField("123456"), {static_cast<uint8_t>(m)}, Slice(cipher, 225 * c, m)}));
        }
        sim.Stop();
        // Stop comes first so the trace holds every open: one per encryption chunk and one per
        // decryption chunk.
        EXPECT_EQ(sim.Trace("open", 0).size(), 2 * chunks);  // the key opened and closed per chunk
        EXPECT_TRUE(sim.EveryOpenClosed());
    }
}

TEST(Sm2Buffers, AShortLastChunkEndsTheDecryptionWithPinRefusedAfterTheFirst)
{
    SimulatedKeys sim(1, ExamplePair());
    const std::string path = sim.DevicePath(0);
    Lumo lumo;
    std::vector<uint8_t> plain = Pattern(128);
    std::vector<uint8_t> cipher(225);
    // One full chunk: 128 plain bytes become 225 cipher bytes, to which 50 pattern bytes are
    // appended as a short second chunk.
    ASSERT_EQ(lumo.SM2_EncBuf(plain, cipher, 128, path), result::Success);
    const std::vector<uint8_t> tail = Pattern(50);
    cipher.insert(cipher.end(), tail.begin(), tail.end());

    // The first chunk's 128 plain bytes are all the walk writes: room for them is enough.
    for (const size_t room : {128u, 400u}) {
        SCOPED_TRACE(room);
        // The same key and library serve both passes, so each pass counts only the requests sent
        // after its start.
        const size_t sent = sim.Requests(0).size();
        std::vector<uint8_t> out(room, 0xAA);
        // The second chunk's 50 bytes are still sent, and the call ends with PinRefused instead of
        // Success.
        EXPECT_EQ(lumo.SM2_DecBuf(cipher, out, 225 + 50, "123456", path), result::PinRefused);
        EXPECT_EQ(Slice(out, 0, 128), plain);
        // Bytes past the first chunk's 128 stay 0xAA with either size of output.
        EXPECT_EQ(Slice(out, 128, room - 128), Fill(room - 128, 0xAA));
        const auto requests = sim.Requests(0);
        ASSERT_EQ(requests.size(), sent + 2);
        EXPECT_EQ(Slice(requests[sent], 0, 19 + 225 + 1),
                  Concat({Bytes("02 35"), PinField("123456"), {225}, Slice(cipher, 0, 225), {0}}));
        EXPECT_EQ(Slice(requests[sent + 1], 0, 19 + 50 + 1),
                  Concat({Bytes("02 35"), PinField("123456"), {50}, tail, {0}}));
    }
    sim.Stop();
    EXPECT_TRUE(sim.EveryOpenClosed());
}

TEST(Sm2Buffers, NothingToEncryptSendsNothing)
{
    SimulatedKeys sim(1, ExamplePair());
    Lumo lumo;
    std::vector<uint8_t> in = Pattern(4);
    std::vector<uint8_t> out(4, 0xAA);
    // Zero and negative lengths both return Success without reaching the key or touching the
    // output.
    EXPECT_EQ(lumo.SM2_EncBuf(in, out, 0, ""), result::Success);
    EXPECT_EQ(lumo.SM2_EncBuf(in, out, -5, ""), result::Success);
    EXPECT_EQ(out, Fill(4, 0xAA));
    EXPECT_TRUE(sim.Requests(0).empty());
}

TEST(Sm2Strings, TextsComeBackWithTheirNulLast)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    std::string pri, x, y;
    // This key starts without the example pair, so a pair is generated first for the texts to be
    // encrypted with.
    ASSERT_EQ(lumo.QZ_GenKeyPair(pri, x, y, ""), result::Success);
    struct Case {
        std::string text;
        size_t ansiBytes;
    };
    // ansiBytes is each text's byte count in its multi-byte encoding, where each Chinese character
    // takes two bytes: 100 + 4 + 200 = 304.
    const Case cases[] = {{"", 0},
                          {"密钥 Lumo 测试", 14},
                          {std::string(127, 'a'), 127},
                          {std::string(100, 'z') + "中文" + std::string(200, 'q'), 304}};
    for (const Case& c : cases) {
        std::string cipher;
        ASSERT_EQ(lumo.SM2_EncString(c.text, cipher, ""), result::Success);
        // The NUL is encrypted too, so n counts it; the cipher text holds two hex digits per byte,
        // e.g. "" gives n = 1, 98 bytes and 196 digits, and 304 bytes give n = 305, three chunks
        // and 2 * 596 = 1192 digits.
        const size_t n = c.ansiBytes + 1;
        EXPECT_EQ(cipher.size(), 2 * (n + 97 * ((n + 127) / 128))) << c.text;
        std::string plain = "previous";
        ASSERT_EQ(lumo.SM2_DecString(cipher, plain, "123456", ""), result::Success);
        // The decrypted text replaces "previous" whole and keeps the NUL as its last character.
        EXPECT_EQ(plain, c.text + std::string(1, '\0'));
    }
    // The text's GBK bytes and the NUL went out.
    const auto requests = sim.Requests(0);
    // Index 3 is the second case's encryption, after the key-pair generation and the empty text's
    // encryption and decryption.
    EXPECT_EQ(Slice(requests.at(3), 0, 19),
              Concat({Bytes("02 34 0F C3 DC D4 BF 20 4C 75 6D 6F 20 B2 E2 CA D4 00"), {0}}));
}

TEST(Sm2Strings, TheStandardsExampleDecrypts)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    const std::string name = "ALICE123@YAHOO.COM";
    ASSERT_EQ(lumo.Set_SM2_KeyPair(kExamplePrivate, kExampleX, kExampleY, name, ""), result::Success);
    // The request is 02 32, the three 32-byte values, then the name and zeros up to a 256-byte
    // report (2 + 96 + name).
    EXPECT_EQ(sim.Requests(0).at(0),
              Concat({Bytes("02 32"), FromHex(kExamplePrivate + kExampleX + kExampleY),
                      std::vector<uint8_t>(name.begin(), name.end()), Fill(256 - 98 - name.size(), 0)}));

    std::string x, y, storedName;
    ASSERT_EQ(lumo.Get_SM2_PubKey(x, y, storedName, ""), result::Success);
    EXPECT_EQ(x, kExampleX);
    EXPECT_EQ(y, kExampleY);
    // The name comes back as a fixed 80-byte field, its unused tail NULs.
    EXPECT_EQ(storedName, name + std::string(80 - name.size(), '\0'));

    std::string plain;
    ASSERT_EQ(lumo.SM2_DecString(kExampleCipher, plain, "123456", ""), result::Success);
    EXPECT_EQ(plain, kExampleMessage);
    std::vector<uint8_t> cipher = FromHex(kExampleCipher);
    // The example ciphertext is 116 bytes, one chunk, so it decrypts to 116 - 97 = 19 bytes.
    std::vector<uint8_t> buffer(19);
    ASSERT_EQ(lumo.SM2_DecBuf(cipher, buffer, static_cast<int16_t>(cipher.size()), "123456", ""), result::Success);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), kExampleMessage);
}

TEST(Sm2Keys, GeneratedPairIsTheKeysAndTheKeyTextsAreCutOrRefused)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    std::string pri, x, y;
    ASSERT_EQ(lumo.QZ_GenKeyPair(pri, x, y, ""), result::Success);
    // Generation sends command 37 with 254 zero bytes after it, a full 256-byte report.
    EXPECT_EQ(sim.Requests(0).at(0), Concat({Bytes("02 37"), Fill(254, 0)}));
    EXPECT_EQ(pri.size(), 64u);
    // The private key comes back as 64 hex digits, not the all-'0' text a failure leaves.
    EXPECT_NE(pri, std::string(64, '0'));
    std::string readX, readY, name;
    ASSERT_EQ(lumo.Get_SM2_PubKey(readX, readY, name, ""), result::Success);
    EXPECT_EQ(readX, x);
    EXPECT_EQ(readY, y);

    // Longer texts: only their first 32 bytes count; the name is cut at 80 bytes.
    EXPECT_EQ(lumo.Set_SM2_KeyPair(pri + "FFFF", x + "12", y, std::string(90, 'n'), ""), result::Success);
    // Extra digits of each key text are dropped, and the 90-byte name is sent as 80 bytes followed
    // by a zero.
    EXPECT_EQ(Slice(sim.Requests(0).back(), 2, 96 + 81), Concat({FromHex(pri + x + y), Fill(80, 'n'), {0}}));
    // A pair that does not match is refused by the key.
    EXPECT_EQ(lumo.Set_SM2_KeyPair(pri, y, x, "", ""), result::BadStatus);
    const size_t sent = sim.Requests(0).size();
    // A 61-digit private key and an empty Y cannot fill 32 bytes; both throw before anything is
    // sent, as the unchanged request count shows.
    EXPECT_THROW(lumo.Set_SM2_KeyPair(pri.substr(0, 61), x, y, "", ""), std::out_of_range);
    EXPECT_THROW(lumo.Set_SM2_KeyPair(pri, x, "", "", ""), std::out_of_range);
    EXPECT_EQ(sim.Requests(0).size(), sent);
    EXPECT_EQ(lumo.Set_SM2_KeyPair(pri.substr(0, 62), x, y, "", ""), result::BadStatus);  // 32 elements, the last 0
}

TEST(Sm2Pin, WrongPinIsRefusedAndAChangedPinTakesOver)
{
    SimulatedKeys sim(1, ExamplePair());
    Lumo lumo;
    std::vector<uint8_t> cipher = FromHex(kExampleCipher);
    std::vector<uint8_t> plain(19, 0xAA);
    EXPECT_EQ(lumo.SM2_DecBuf(cipher, plain, 116, "654321", ""), result::PinRefused);
    EXPECT_EQ(plain, Fill(19, 0));  // the failed chunk's place is zeroed

    // A wrong old PIN refuses the change.
    EXPECT_EQ(lumo.QzSetPin("000000", "x", ""), result::PinRefused);
    ASSERT_EQ(lumo.QzSetPin("123456", "新的PIN码-0123456789", ""), result::Success);
    // Each PIN is cut at 16 bytes: 新 and 的 are two bytes each in GBK.
    const std::vector<uint8_t> newPin = Concat({Bytes("D0 C2 B5 C4 50 49 4E C2 EB 2D 30 31 32 33 34 35")});
    // 35 bytes: 02 36, the old PIN field, the new PIN's 16 bytes and a zero.
    EXPECT_EQ(Slice(sim.Requests(0).back(), 0, 35), Concat({Bytes("02 36"), PinField("123456"), newPin, {0}}));

    // After the change the old PIN is refused, while the new one, given as exactly its first 16
    // encoded bytes (2 + 2 + 3 + 2 + 1 + 6), decrypts.
    EXPECT_EQ(lumo.SM2_DecBuf(cipher, plain, 116, "123456", ""), result::PinRefused);
    EXPECT_EQ(lumo.SM2_DecBuf(cipher, plain, 116, "新的PIN码-012345", ""), result::Success);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), kExampleMessage);
}

// One status case: the scenario text fed to the simulated key, the call under test and the result
// it must give.
struct StatusCase {
    const char* name;
    std::string scenario;
    std::function<ResultCode(Lumo&)> call;
    ResultCode expected;
};

// File-scope buffers, so the captureless lambdas of the case tables can reach them; 116 cipher
// bytes decrypt to 19, well within 300.
std::vector<uint8_t> exampleCipher = FromHex(kExampleCipher);
std::vector<uint8_t> plainOut(300);
std::vector<uint8_t> shortCipher(50, 1);
std::string text;

TEST(Sm2Status, TestedInTheirOrder)
{
    // Builds a call that decrypts the example ciphertext with the given PIN.
    const auto decrypt = [](const std::string& pin) {
        return [pin](Lumo& l) { return l.SM2_DecBuf(exampleCipher, plainOut, 116, pin, ""); };
    };
    // Each scenario line makes device 0 answer the named command with the given status; paired
    // cases show which check a method applies first, e.g. command 35 with status 1 gives
    // Sm2Refused with the right PIN but PinRefused with a wrong one, and command 36 with status
    // 257 gives BadStatus before its PIN check.
    const StatusCase cases[] = {
        {"37 refused", "0 status 1 command 37\n",
         [](Lumo& l) {
             std::string a, b, c;
             return l.QZ_GenKeyPair(a, b, c, "");
         },
         result::KeyPairRefused},
        {"32 refused", "0 status 1 command 32\n",
         [](Lumo& l) { return l.Set_SM2_KeyPair(kExamplePrivate, kExampleX, kExampleY, "", ""); }, result::BadStatus},
        {"33 refused", "0 status 1 command 33\n",
         [](Lumo& l) {
             std::string a, b, c;
             return l.Get_SM2_PubKey(a, b, c, "");
         },
         result::BadStatus},
        {"34 status", "0 status 257 command 34\n", [](Lumo& l) { return l.SM2_EncString("x", text, ""); },
         result::BadStatus},
        {"34 flag", "0 status 32 command 34\n", [](Lumo& l) { return l.SM2_EncString("x", text, ""); },
         result::Sm2Refused},
        {"35 status", "0 status 257 command 35\n", decrypt("123456"), result::BadStatus},
        {"35 flag before status", "0 status 1 command 35\n", decrypt("123456"), result::Sm2Refused},
        {"35 PIN before both", "0 status 1 command 35\n", decrypt("bad"), result::PinRefused},
        {"35 answer too short for the PIN status", "",
         [](Lumo& l) { return l.SM2_DecBuf(shortCipher, plainOut, 50, "123456", ""); }, result::PinRefused},
        {"36 status before PIN", "0 status 257 command 36\n", [](Lumo& l) { return l.QzSetPin("1", "2", ""); },
         result::BadStatus},
        {"36 PIN", "", [](Lumo& l) { return l.QzSetPin("1", "2", ""); }, result::PinRefused},
        {"send failed", "0 set_feature error 31 command 34\n", [](Lumo& l) { return l.SM2_EncString("x", text, ""); },
         result::SendFailed},
        {"receive failed", "0 get_feature error 31 command 33\n",
         [](Lumo& l) {
             std::string a, b, c;
             return l.Get_SM2_PubKey(a, b, c, "");
         },
         result::ReceiveFailed},
    };
    for (const StatusCase& c : cases) {
        // A fresh key and library per case, so one case's scenario never reaches the next.
        SimulatedKeys sim(1, ExamplePair(), c.scenario);
        Lumo lumo;
        EXPECT_EQ(c.call(lumo), c.expected) << c.name;
        sim.Stop();
        // Failing calls too must close every device they opened.
        EXPECT_TRUE(sim.EveryOpenClosed()) << c.name;
    }
}

TEST(Sm2Failures, OutputsAfterNoKey)
{
    SimulatedKeys sim(1, ExamplePair());
    Lumo lumo;
    // A path no device has: every call returns NoKey without sending.
    const std::string missing = "/nonexistent/lumo-key";
    std::string pri = "x", x = "x", y = "x", name = "x";
    EXPECT_EQ(lumo.QZ_GenKeyPair(pri, x, y, missing), result::NoKey);
    // Failed key outputs are filled with '0' digits: 3 * 64 = 192 for the pair, 2 * 64 = 128 for
    // the public key, and the name becomes 80 NULs.
    EXPECT_EQ(pri + x + y, std::string(192, '0'));
    EXPECT_EQ(lumo.Get_SM2_PubKey(x, y, name, missing), result::NoKey);
    EXPECT_EQ(x + y, std::string(128, '0'));
    EXPECT_EQ(name, std::string(80, '\0'));
    EXPECT_EQ(lumo.SM2_EncString("", text, missing), result::NoKey);
    // Encrypting "" would give 98 bytes, so its output is 196 '0' digits; the failed decryption
    // leaves 19 NULs, the example message's length.
    EXPECT_EQ(text, std::string(196, '0'));
    EXPECT_EQ(lumo.SM2_DecString(kExampleCipher, text, "123456", missing), result::NoKey);
    EXPECT_EQ(text, std::string(19, '\0'));
    EXPECT_TRUE(sim.Requests(0).empty());
}

TEST(Sm2Failures, AFailedChunkIsZeroedAndTheRestUntouched)
{
    // The key vanishes after the first chunk's exchange.
    SimulatedKeys sim(1, ExamplePair(), "0 unplug_after 2\n");
    Lumo lumo;
    std::vector<uint8_t> plain = Pattern(300);
    // Room for the 591 bytes of three chunks, filled with 0xAA.
    std::vector<uint8_t> cipher(300 + 3 * 97, 0xAA);
    EXPECT_EQ(lumo.SM2_EncBuf(plain, cipher, 300, ""), result::NoKey);
    // The first chunk's ciphertext is written; the second chunk's 225 bytes are zeroed when its
    // exchange fails, and the third's 141 bytes stay 0xAA.
    EXPECT_EQ(cipher[0], 0x04);
    EXPECT_EQ(Slice(cipher, 225, 225), Fill(225, 0));
    EXPECT_EQ(Slice(cipher, 450, 141), Fill(141, 0xAA));
    // Only the first chunk's request reached the key.
    EXPECT_EQ(sim.Requests(0).size(), 1u);
}

// The call's result is discarded; only the exception counts.
struct RefusalCase {
    const char* name;
    std::function<void(Lumo&)> call;
};

// small is below every length the cases ask for; large is 32767 bytes, the largest int16_t.
std::vector<uint8_t> small(10);
std::vector<uint8_t> large(32767);

TEST(Sm2Refusals, ArgumentsTheArraysCannotCarryAreRefusedBeforeTheKey)
{
    // 193 digits is odd; a last chunk of 96 bytes is shorter than the 97 each ciphertext adds; 145
    // * 128 + 1 plain bytes, 32767 cipher bytes and 145 * 128 characters plus their NUL each need
    // 146 chunks; DecBuf needs room for the first chunk's 128 bytes when a short chunk follows.
    const RefusalCase cases[] = {
        {"no text", [](Lumo& l) { l.SM2_DecString("", text, "123456", ""); }},
        {"193 digits", [](Lumo& l) { l.SM2_DecString(kExampleCipher.substr(0, 193), text, "123456", ""); }},
        {"double-byte characters counted twice",
         [](Lumo& l) { l.SM2_DecString(kExampleCipher.substr(0, 230) + "密密密", text, "123456", ""); }},
        {"a last chunk of 96 after the first",
         [](Lumo& l) { l.SM2_DecString(std::string(2 * (225 + 96), 'A'), text, "123456", ""); }},
        {"DecBuf output without room for the first chunk before a short last one",
         [](Lumo& l) {
             std::vector<uint8_t> out(127);
             l.SM2_DecBuf(large, out, 225 + 50, "123456", "");
         }},
        {"DecBuf beyond 145 chunks", [](Lumo& l) { l.SM2_DecBuf(large, large, 32767, "123456", ""); }},
        {"DecBuf input too small", [](Lumo& l) { l.SM2_DecBuf(small, large, 116, "123456", ""); }},
        {"DecBuf output too small", [](Lumo& l) { l.SM2_DecBuf(large, small, 116, "123456", ""); }},
        {"EncBuf beyond 145 chunks", [](Lumo& l) { l.SM2_EncBuf(large, large, 145 * 128 + 1, ""); }},
        {"EncBuf input too small", [](Lumo& l) { l.SM2_EncBuf(small, large, 11, ""); }},
        {"EncBuf output too small", [](Lumo& l) { l.SM2_EncBuf(small, small, 1, ""); }},
        {"EncString beyond 145 chunks", [](Lumo& l) { l.SM2_EncString(std::string(145 * 128, 'a'), text, ""); }},
    };
    // One key for all cases; its empty request list after the loop shows none reached it.
    SimulatedKeys sim(1, ExamplePair());
    for (const RefusalCase& c : cases) {
        Lumo lumo;
        EXPECT_THROW(c.call(lumo), std::out_of_range) << c.name;
    }
    EXPECT_TRUE(sim.Requests(0).empty());
    Lumo lumo;
    std::string x, y, name;
    EXPECT_EQ(lumo.Get_SM2_PubKey(x, y, name, ""), result::Success);  // "ex_sim" was not left held
}

}  // namespace
}  // namespace keylib
