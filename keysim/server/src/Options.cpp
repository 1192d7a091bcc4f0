#include <keysim/server/Options.h>

#include <keysim/model/Hex.h>
#include <keysim/model/InputFile.h>
#include <keysim/model/StateFile.h>

#include <charconv>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

namespace keysim {
namespace {

[[noreturn]] void Bad(const std::string& option, const std::string& what)
{
    throw std::invalid_argument(option + ": " + what);
}

template <typename Int> Int Number(const std::string& option, const std::string& text, Int min, Int max, int base = 10)
{
    Int value{};
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || p != end || value < min || value > max)
        Bad(option, "\"" + text + "\" is not a number from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

// "VVVV:PPPP" (hex) and what follows a further ':'.
std::pair<uint16_t, uint16_t> VendorProduct(const std::string& option, const std::string& text, std::string* rest)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        Bad(option, "expected VVVV:PPPP");
    auto second = text.find(':', colon + 1);
    const std::string vendor = text.substr(0, colon);
    const std::string product =
        text.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1);
    if (second != std::string::npos) {
        if (!rest)
            Bad(option, "expected VVVV:PPPP");
        *rest = text.substr(second + 1);
    }
    return {Number<uint16_t>(option, vendor, 0, 0xFFFF, 16), Number<uint16_t>(option, product, 0, 0xFFFF, 16)};
}

std::vector<uint8_t> ReadBinaryFile(const std::string& option, const std::string& path)
{
    std::string text;
    try {
        text = ReadInputFile(path, "report descriptor file");
    } catch (const std::runtime_error& e) {
        Bad(option, e.what());
    }
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (bytes.empty())
        Bad(option, path + " is empty");
    return bytes;
}

struct ExtraDevice {
    uint16_t vendor;
    uint16_t product;
    std::vector<uint8_t> descriptor;
};

}  // namespace

std::string HelpText()
{
    return R"(Usage: lumo-keysim [options]
Serves simulated Lumo keys, and other HID devices, to every process of the machine
over UNIX sockets in the simulator folder. Prints "ready" once they are served;
SIGTERM or SIGINT stops it (sockets and the devices list are removed, the state is
saved when --state is given); SIGUSR1 saves the state at once.

Options:
  --dir DIR             simulator folder (default: $LUMO_KEYSIM_DIR, else
                        $XDG_RUNTIME_DIR/lumo-keysim, else /tmp/lumo-keysim-<uid>)
  --keys N              number of simulated keys (default 1)
  --trace FILE          append one JSON line per open, close, report, SCSI block, fault
  --scenario FILE       faults to inject (format below)
  --state FILE          load the keys' state at start (when the file exists), save it on exit
  --report-length N     FeatureReportByteLength of every device (default 256, 2..65535)
  --chip-id K=HEX       chip ID of key K (32 hex digits)
  --ids K=HEX8:HEX8     id_1 and id_2 of key K
  --model K=TEXT        model text of key K, UTF-8 (default "Lumo-32K"); the key
                        answers it in GBK, as a real key holds it
  --function K=N        function number of key K
  --drive K=LETTER      key K is also reached by the drive path "\\.\LETTER:" (socket drive-LETTER)
  --vid-pid K=VVVV:PPPP key K shows these vendor and product ids (hex; default 3689:8762)
  --device VVVV:PPPP[:FILE]
                        an extra HID device that is no key (hex ids), with the report
                        descriptor read from FILE (default: the key's descriptor); it takes
                        set_feature and answers get_feature with zeros. Listed after the keys.
  --order LIST          device order, e.g. d0,k0,k1: kN is key N, dN the N-th --device;
                        every device exactly once (default: keys, then extra devices)
  --version             the package's version
  -h, --help            this text

The files read (--scenario, --state, --device's FILE) are regular files of at most 16 MB;
anything else (a FIFO, a device, a folder, a larger file) stops the start.

K is a key's number (0-based). A device's index is its place in the device list
(socket hid-<index>); it is the "device" of the trace and the <device> of the scenario.
Default chip IDs differ per key and are the same in every run.

The key: a request is feature report 2 (command byte in byte 1, data from byte 2);
the next get_feature of report 1 returns its answer, answer byte 0 in the report-id
place. A command the key does not know is answered with bytes 0-1 = FF FF (status -1).
A get_feature returns the last answer again; before any request, the register.
A get_feature answers at most FeatureReportByteLength bytes. Opens follow the share
modes: an open that shares nothing is refused beside any other, and refuses others. Report ids other than
2 (set) and 1 (get) are refused with error 87.
The register: a write (0x03, 0x04, 0x0A, 0x0B; value in bytes 2-5, little-endian)
sets it to a function of the value keyed by the chip ID, different for each command:
K = XOR of the chip ID's four 32-bit little-endian words, x = value ^ K ^ (command *
0x01000193), x = (x ^ x>>16) * 0x7FEB352D, x = (x ^ x>>15) * 0x846CA68B, x ^= x>>16.
The write's answer (and, before any request, the pending one) is the register in
bytes 0-3, little-endian; the register read is a get_feature with no request.
The EEPROM: 65536 bytes. 0x8D writes a chunk (write password), 0x8E reads one (read
password), 0x8F sets the read (byte 2 = 0) or write (1) password, authorised by the
write password. Both passwords start as "FFFFFFFF" "FFFFFFFF". A chunk of 0 or more
than 232 bytes, or more than the report carries, answers status 0x0201; a wrong
password 0x0202; a range past the EEPROM's end 0x0203; 0x8F byte 2 above 1 0x0204.
A refused command changes nothing.
SCSI on drive-LETTER: CDB DD FE 00 lenLo lenHi with the request bytes (byte 0 = 0,
byte 1 the command) as data out; CDB D1 FE 00 00 00 lenLo lenHi reads the answer.

The key program (0x82 runs a function by the name in bytes 2 on, up to a 0; exact
case; needs no BIN and no open key): Increment adds 1 to variable bytes 0-1 (a
16-bit little-endian counter), ClearVars sets every variable byte to 0,
ParamsToVars copies the API parameter block into the variables from position 0;
another name is answered status 0x0201. Variables: 1024 bytes, 0x84 writes and 0x85
reads 1 to 249 bytes at an unsigned 16-bit position; a run past byte 1023 is
answered 0x0202, a count of 0 or above 249 0x0203. API parameter block: at most
1024 bytes; 0x8B takes 1 to 251 bytes (else 0x0203), a chunk of 251 leaves the
block open for the next 0x8B, any other 0x8B starts a new block; past 1024 bytes it
is answered 0x0204. 0x8A answers pieces from the block's start: byte 2 = 0 and 251
bytes while more remain, else byte 2 = the bytes left, which ends the reading; an
empty block is answered 0x0205.
User memory (0x10 read byte, 0x11 write byte, 0x12 read block, 0x13 write block):
512 bytes, 0-495 data (fresh: 00), 496-503 the read password, 504-511 the write
password (fresh: FF each, so HKey "FFFFFFFF", LKey "FFFFFFFF"). Request bytes 5-12
carry the password: the read password for 0x10 and 0x12, the write password for
0x11, 0x13 and 0x06. Reads reach 0-495, block writes 0-511 (the passwords); a block
must fit the report. Accepted: 0x10 answers 53 and the byte, 0x11 00 01, 0x12 00 and
the bytes, 0x13 00. Refused, nothing changed: answer byte 0 = 01 wrong password,
02 outside, 03 the memory is read-only (0x56; every write refused).
Algorithm (answer bytes 0-7 the output, byte 8 the marker 55): 0x08 is XTEA (32
cycles) under the 16-byte key of 0x09 of the block XOR the 8-byte key of 0x06;
0x0C is TEA (32 cycles) under the 16-byte key of 0x0D; blocks and keys big-endian
32-bit words, fresh keys zero. 0x09 and 0x0D: byte 2 the half (0: key bytes 8-15,
1: bytes 0-7), bytes 3-10 its bytes. 0x06: bytes 2-4 00 00 08, 5-12 the write
password, 13-20 the key.

Scenario file, one fault a line ('#' comments):
  <device> held                               every open refused (error 32)
  <device> set_feature error <code> [count N] [command HH] [delivered]
  <device> get_feature error <code> [count N] [command HH]   (121 = ERROR_SEM_TIMEOUT)
  <device> no_marker [count N]                next 0x53 answer has byte 0 = 00
  <device> status <signed16> [count N] [command HH]   next answer's bytes 0-1
  <device> report_length <N>                  the device's FeatureReportByteLength
  <device> short <N> [count N]                a get_feature or SCSI read answers only N bytes
  <device> unplug_after <N>                   after N exchanges the device vanishes
                                              (error 1167 from then on)
  <device> answer_byte <I> <HH> [count N] [command HH]   next answer's byte I = HH (hex)
  skip N (after any counted fault): the first N occasions pass untouched
  <device>: index (0), socket name (hid-0) or drive socket (drive-E); count N: how
  many times (default 1), "count *" every time; command HH: only for that command
  byte (for get_feature: the pending request's); delivered: the key still gets the
  report. Each applied fault is traced as event "fault".

State file (--state): a "[key K]" section per key with "name = value" lines ('#'
comments). A field left out keeps the key's default; an unknown field, a malformed
value or a key that is not served stops the start. HEX is two hex digits a byte
(spaces between bytes allowed), 0/1 a flag, N a decimal number. Each field names
the commands that set it (change it) and those that read it (whose answer, or what
they do, it decides). Saved on exit in this order:
)" + StateFileFieldList() +
           R"(
Trace line: {"pid":1234,"device":0,"event":"set_feature","report":"02 53 00 00"}
events open, open_refused, close, set_feature, get_feature, scsi_write, scsi_read,
fault (which adds "fault":"<the rule>"). scsi_write and scsi_read add the command
block in the same hex: ..."report":"00 53","cdb":"DD FE 00 02 00"}; so does the fault
line of a command block the key does not know (answered with a check condition).
)";
}

Options ParseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    ServerConfig& config = options.config;
    int keys = 1;
    std::string directory, scenarioPath, order;
    std::vector<std::pair<std::string, std::string>> perKey;  // option, "K=value", in order
    std::vector<ExtraDevice> extras;

    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool haveValue = false;
        if (auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.erase(eq);
            haveValue = true;
        }
        if (option == "-h" || option == "--help") {
            options.help = true;
            continue;
        }
        if (option == "--version") {
            options.version = true;
            continue;
        }
        auto takeValue = [&]() -> const std::string& {
            if (!haveValue) {
                if (i + 1 >= arguments.size())
                    Bad(option, "needs a value");
                value = arguments[++i];
            }
            return value;
        };
        if (option == "--dir")
            directory = takeValue();
        else if (option == "--keys")
            keys = Number<int>(option, takeValue(), 0, 256);
        else if (option == "--trace")
            config.tracePath = takeValue();
        else if (option == "--scenario")
            scenarioPath = takeValue();
        else if (option == "--state")
            config.statePath = takeValue();
        else if (option == "--report-length")
            config.reportLength = Number<uint32_t>(option, takeValue(), kMinReportLength, kMaxReportLength);
        else if (option == "--chip-id" || option == "--ids" || option == "--model" || option == "--function" ||
                 option == "--drive" || option == "--vid-pid")
            perKey.emplace_back(option, takeValue());
        else if (option == "--device") {
            std::string file;
            ExtraDevice extra{};
            std::tie(extra.vendor, extra.product) = VendorProduct(option, takeValue(), &file);
            if (!file.empty())
                extra.descriptor = ReadBinaryFile(option, file);
            extras.push_back(std::move(extra));
        } else if (option == "--order")
            order = takeValue();
        else
            Bad(option, "unknown option (see --help)");
    }
    if (options.help || options.version)
        return options;

    config.directory = directory.empty() ? DefaultSimulatorDirectory() : directory;
    for (int k = 0; k < keys; ++k)
        config.keys.push_back(DefaultKeyState(k));
    if (!config.statePath.empty()) {
        try {
            LoadStateFile(config.statePath, config.keys);
        } catch (const std::runtime_error& e) {
            Bad("--state", e.what());
        }
    }

    std::vector<DeviceSpec> keyDevices(static_cast<size_t>(keys));
    for (int k = 0; k < keys; ++k)
        keyDevices[static_cast<size_t>(k)].key = k;
    for (const auto& [option, setting] : perKey) {
        const auto eq = setting.find('=');
        if (eq == std::string::npos)
            Bad(option, "expected K=VALUE");
        const int k = Number<int>(option, setting.substr(0, eq), 0, keys - 1);
        const std::string value = setting.substr(eq + 1);
        KeyState& state = config.keys[static_cast<size_t>(k)];
        DeviceSpec& device = keyDevices[static_cast<size_t>(k)];
        if (option == "--chip-id") {
            auto bytes = ParseHex(value);
            if (!bytes || bytes->size() != state.chipId.size())
                Bad(option, "expected 32 hex digits");
            std::copy(bytes->begin(), bytes->end(), state.chipId.begin());
        } else if (option == "--ids") {
            const auto colon = value.find(':');
            if (colon == std::string::npos)
                Bad(option, "expected HEX8:HEX8");
            state.id1 = Number<uint32_t>(option, value.substr(0, colon), 0, 0xFFFFFFFFu, 16);
            state.id2 = Number<uint32_t>(option, value.substr(colon + 1), 0, 0xFFFFFFFFu, 16);
        } else if (option == "--model") {
            state.modelText = value;
        } else if (option == "--function") {
            state.functionNumber = Number<int32_t>(option, value, INT32_MIN, INT32_MAX);
        } else if (option == "--drive") {
            if (value.size() != 1 || !std::isalpha(static_cast<unsigned char>(value[0])))
                Bad(option, "expected one drive letter");
            device.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
        } else {  // --vid-pid
            std::tie(device.vendorId, device.productId) = VendorProduct(option, value, nullptr);
        }
    }

    std::vector<DeviceSpec> extraDevices;
    for (const ExtraDevice& extra : extras) {
        DeviceSpec device;
        device.isKey = false;
        device.key = -1;
        device.vendorId = extra.vendor;
        device.productId = extra.product;
        device.descriptor = extra.descriptor;
        extraDevices.push_back(device);
    }

    if (order.empty()) {
        config.devices = keyDevices;
        config.devices.insert(config.devices.end(), extraDevices.begin(), extraDevices.end());
    } else {
        std::vector<bool> usedKeys(keyDevices.size()), usedExtras(extraDevices.size());
        std::istringstream in(order);
        for (std::string item; std::getline(in, item, ',');) {
            if (item.size() < 2 || (item[0] != 'k' && item[0] != 'd'))
                Bad("--order", "\"" + item + "\" is neither kN nor dN");
            const bool isKey = item[0] == 'k';
            auto& used = isKey ? usedKeys : usedExtras;
            if (used.empty())
                Bad("--order", "\"" + item + "\" names no device");
            const auto n = Number<size_t>("--order", item.substr(1), 0, used.size() - 1);
            if (used[n])
                Bad("--order", "\"" + item + "\" appears twice");
            used[n] = true;
            config.devices.push_back(isKey ? keyDevices[n] : extraDevices[n]);
        }
        if (config.devices.size() != keyDevices.size() + extraDevices.size())
            Bad("--order", "must name every key and every extra device once");
    }

    if (!scenarioPath.empty()) {
        try {
            config.scenario = LoadScenarioFile(scenarioPath);
        } catch (const std::runtime_error& e) {
            Bad("--scenario", e.what());
        }
    }
    return options;
}

}  // namespace keysim
