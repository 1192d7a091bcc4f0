// The report-descriptor parser: short and long items, global state with
// push/pop, local usages, nested collections; one set of report lengths per
// top-level collection.
#include <platform/HidDescriptor.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace platform::hid {
namespace {

enum class ItemType : uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

enum MainTag : uint8_t { kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB, kEndCollection = 0xC };
enum GlobalTag : uint8_t {
    kUsagePage = 0x0,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};
enum LocalTag : uint8_t { kUsage = 0x0, kUsageMinimum = 0x1 };

constexpr uint8_t kLongItemPrefix = 0xFE;
// A report can be no longer than its byte length field holds.
constexpr uint64_t kMaxReportBits = uint64_t{0xFFFF} * 8;
// Global states saved by push: far more than any device nests.
constexpr size_t kMaxPushDepth = 64;
constexpr size_t kMaxCollectionDepth = 64;

struct Item {
    size_t offset = 0;
    ItemType type = ItemType::Main;
    uint8_t tag = 0;
    uint8_t size = 0;  // data bytes of a short item
    uint32_t value = 0;
    bool isLong = false;
};

// The global items that matter for report lengths (the others only need to be
// read and skipped, so they are not kept).
struct GlobalState {
    uint16_t usagePage = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// Bits per report id of one report type.
using ReportBits = std::map<uint8_t, uint64_t>;

struct TopLevelCollection {
    HidCollectionCaps caps;
    ReportBits input, output, feature;
};

class Parser {
public:
    Parser(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    bool Run(std::vector<HidCollectionCaps>& collections, std::string& error)
    {
        while (position_ < length_) {
            Item item;
            if (!ReadItem(item) || !Apply(item)) {
                error = error_;
                return false;
            }
        }
        // A descriptor may end with collections still open: real devices send
        // such descriptors and the platform takes them, closing what is open.
        for (const TopLevelCollection& collection : collections_) {
            HidCollectionCaps caps = collection.caps;
            caps.inputReportByteLength = ByteLength(collection.input);
            caps.outputReportByteLength = ByteLength(collection.output);
            caps.featureReportByteLength = ByteLength(collection.feature);
            collections.push_back(caps);
        }
        return true;
    }

private:
    bool Fail(const std::string& what, size_t offset)
    {
        char where[48];
        std::snprintf(where, sizeof where, " at byte %zu", offset);
        error_ = what + where;
        return false;
    }

    bool ReadItem(Item& item)
    {
        item.offset = position_;
        const uint8_t prefix = data_[position_];
        if (prefix == kLongItemPrefix) {
            if (length_ - position_ < 3)
                return Fail("truncated long item", position_);
            const size_t dataSize = data_[position_ + 1];
            if (length_ - position_ - 3 < dataSize)
                return Fail("truncated long item", position_);
            item.isLong = true;
            position_ += 3 + dataSize;
            return true;
        }
        static constexpr uint8_t kDataBytes[4] = {0, 1, 2, 4};
        item.size = kDataBytes[prefix & 0x3];
        item.type = static_cast<ItemType>((prefix >> 2) & 0x3);
        item.tag = static_cast<uint8_t>(prefix >> 4);
        if (length_ - position_ - 1 < item.size)
            return Fail("truncated item", position_);
        for (uint8_t i = 0; i < item.size; ++i) {
            item.value |= static_cast<uint32_t>(data_[position_ + 1 + i]) << (8 * i);
        }
        position_ += 1 + size_t{item.size};
        return true;
    }

    bool Apply(const Item& item)
    {
        if (item.isLong)
            return true;  // no long item tags are defined; skipped
        switch (item.type) {
        case ItemType::Main: return ApplyMain(item);
        case ItemType::Global: return ApplyGlobal(item);
        case ItemType::Local: ApplyLocal(item); return true;
        case ItemType::Reserved: return Fail("item of the reserved type", item.offset);
        }
        return true;
    }

    bool ApplyGlobal(const Item& item)
    {
        switch (item.tag) {
        case kUsagePage: global_.usagePage = static_cast<uint16_t>(item.value); break;
        case kReportSize: global_.reportSize = item.value; break;
        case kReportCount: global_.reportCount = item.value; break;
        case kReportId:
            if (item.value == 0 || item.value > 0xFF)
                return Fail("report id outside 1 to 255", item.offset);
            global_.reportId = static_cast<uint8_t>(item.value);
            break;
        case kPush:
            if (pushed_.size() >= kMaxPushDepth)
                return Fail("push nested too deeply", item.offset);
            pushed_.push_back(global_);
            break;
        case kPop:
            if (pushed_.empty())
                return Fail("pop without push", item.offset);
            global_ = pushed_.back();
            pushed_.pop_back();
            break;
        default: break;  // logical and physical bounds, unit, unit exponent: no effect on lengths
        }
        return true;
    }

    void ApplyLocal(const Item& item)
    {
        if (item.tag != kUsage && item.tag != kUsageMinimum)
            return;
        if (firstUsage_)
            return;
        // A four-byte usage carries its own page in the high half; a shorter one
        // belongs to the usage page in force.
        firstUsage_ = item.size == 4 ? item.value : (uint32_t{global_.usagePage} << 16) | item.value;
    }

    bool ApplyMain(const Item& item)
    {
        bool ok = true;
        switch (item.tag) {
        case kCollection: ok = OpenCollection(item); break;
        case kEndCollection:
            if (depth_ == 0) {
                ok = Fail("end collection without collection", item.offset);
            } else {
                --depth_;
            }
            break;
        case kInput: ok = AddReportBits(item, &TopLevelCollection::input); break;
        case kOutput: ok = AddReportBits(item, &TopLevelCollection::output); break;
        case kFeature: ok = AddReportBits(item, &TopLevelCollection::feature); break;
        default: break;  // reserved main tags carry nothing we use
        }
        firstUsage_.reset();  // local items end with every main item
        return ok;
    }

    bool OpenCollection(const Item& item)
    {
        if (depth_ >= kMaxCollectionDepth)
            return Fail("collections nested too deeply", item.offset);
        if (depth_ == 0) {
            TopLevelCollection collection;
            const uint32_t usage = firstUsage_.value_or(uint32_t{global_.usagePage} << 16);
            collection.caps.usagePage = static_cast<uint16_t>(usage >> 16);
            collection.caps.usage = static_cast<uint16_t>(usage & 0xFFFF);
            collections_.push_back(collection);
        }
        TopLevelCollection& top = collections_.back();
        if (top.caps.linkCollectionNodes < 0xFFFF)
            ++top.caps.linkCollectionNodes;
        ++depth_;
        return true;
    }

    bool AddReportBits(const Item& item, ReportBits TopLevelCollection::*type)
    {
        if (depth_ == 0)
            return Fail("main item outside any collection", item.offset);
        uint64_t& bits = (collections_.back().*type)[global_.reportId];
        bits += uint64_t{global_.reportSize} * global_.reportCount;
        if (bits + 8 > kMaxReportBits)
            return Fail("report longer than 65535 bytes", item.offset);
        return true;
    }

    static uint16_t ByteLength(const ReportBits& reports)
    {
        uint64_t longest = 0;
        for (const auto& [id, bits] : reports)
            longest = std::max(longest, 8 + bits);
        return static_cast<uint16_t>((longest + 7) / 8);
    }

    const uint8_t* data_;
    size_t length_;
    size_t position_ = 0;
    std::string error_;
    GlobalState global_;
    std::vector<GlobalState> pushed_;
    std::optional<uint32_t> firstUsage_;
    size_t depth_ = 0;
    std::vector<TopLevelCollection> collections_;
};

}  // namespace

bool ParseReportDescriptor(const uint8_t* descriptor, size_t length, std::vector<HidCollectionCaps>& collections,
                           std::string* error)
{
    collections.clear();
    std::string message;
    if (descriptor == nullptr && length != 0) {
        message = "no descriptor";
    } else if (Parser(descriptor, length).Run(collections, message)) {
        return true;
    }
    collections.clear();
    if (error != nullptr)
        *error = message;
    return false;
}

}  // namespace platform::hid
