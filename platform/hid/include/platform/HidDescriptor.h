// HID report descriptors: the parser that turns a device's report descriptor
// into the report lengths of each top-level collection (computed the way the
// platform computes HIDP_CAPS), and the descriptor a simulated key serves.
//
// Lengths: for each report type (input, output, feature) and each report id
// used by that type inside one top-level collection, the bits are 8 for the
// report-id byte (counted also when the device uses no report ids) plus
// report size x report count of every main item of that type and id, nested
// collections included. The byte length is the largest over the ids, rounded
// up to whole bytes; 0 when the collection has no report of that type.
//
// The target `hid_descriptor` (an object library, no kernel needed) compiles this
// once; the shared library `hid` is built with its objects and exports it, and the
// key simulator's server takes the key descriptor from it.
#pragma once

#include <platform/kernel.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::hid {

struct HidCollectionCaps {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
    uint16_t linkCollectionNodes = 0;  // this collection and every collection nested in it
};

// Parses a whole report descriptor. On success `collections` holds one entry per
// top-level collection, in descriptor order. Collections still open at the end
// are closed there, as the platform does (real devices send such descriptors).
// A malformed descriptor (truncated item, pop without push, end collection
// without collection, report id 0 or above 255, a report longer than 65535
// bytes, a main item outside any collection, an item of the reserved type, push
// or collections nested deeper than 64, a null descriptor of non-zero length)
// gives false, `collections` empty and, when `error` is given, a short English
// description of the fault and, for a fault inside it, its byte offset. An empty
// descriptor parses to no collection.
LUMO_EXPORT bool ParseReportDescriptor(const uint8_t* descriptor, size_t length,
                                       std::vector<HidCollectionCaps>& collections, std::string* error = nullptr);

// The report descriptor of a key, byte for byte what a simulated key serves: one
// application collection on the vendor usage page 0xFF00, usage 1, with feature
// report 1 (usage 1) and feature report 2 (usage 2) of featureReportLength - 1 data
// bytes each, so that its FeatureReportByteLength computes to featureReportLength
// (report-id byte included). A featureReportLength below 2 is taken as 2.
LUMO_EXPORT std::vector<uint8_t> BuildKeyReportDescriptor(uint16_t featureReportLength);

}  // namespace platform::hid
