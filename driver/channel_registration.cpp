/*
 * Describes the driver's twelve rows in one table, copies them into the host's channel records and
 * later switches the millimetre rows on or off there. RegisterChannels has to run first: it takes
 * the row offset from the host's table, and Record adds that offset for both switching methods,
 * which also need m_channelTable set by then. The texts are converted on first use and shared by
 * every driver in the module.
 */
#include "driver/channel_registration.h"

#include <array>

#include "driver/caliper_driver.h"
#include "kl58platform/code_page.h"

namespace kl58 {

namespace {
constexpr float kScaleMin = 100.0f;
constexpr float kScaleMax = 250.0f;
constexpr const char* kUe = "усл.ед.";
constexpr const char* kMm = "мм";
}  // namespace

// An entry's position is its ChannelRow number, so moving one would shift its record and its value
// cell. The profiles and the diameter are in millimetres too but carry no CHANNEL_CALIBRATED flag.
const ChannelDescriptor CHANNEL_DESCRIPTORS[DRIVER_CHANNELS] = {
    {"Ток", kUe, "%7.3f", "I", "UE", "Ток", kScaleMin, kScaleMax, 0},
    {"Радиус1", kUe, "%7.3f", "CAL1$", "UE", "Радиус1", kScaleMin, kScaleMax, 0},
    {"Радиус2", kUe, "%7.3f", "CAL2$", "UE", "Радиус2", kScaleMin, kScaleMax, 0},
    {"Радиус3", kUe, "%7.3f", "CAL3$", "UE", "Радиус3", kScaleMin, kScaleMax, 0},
    {"Радиус4", kUe, "%7.3f", "CAL4$", "UE", "Радиус4", kScaleMin, kScaleMax, 0},
    {"Радиус1", kMm, "%5.1f", "CALI1", "MM", "Радиус1", kScaleMin, kScaleMax, CHANNEL_CALIBRATED},
    {"Радиус2", kMm, "%5.1f", "CALI2", "MM", "Радиус2", kScaleMin, kScaleMax, CHANNEL_CALIBRATED},
    {"Радиус3", kMm, "%5.1f", "CALI3", "MM", "Радиус3", kScaleMin, kScaleMax, CHANNEL_CALIBRATED},
    {"Радиус4", kMm, "%5.1f", "CALI4", "MM", "Радиус4", kScaleMin, kScaleMax, CHANNEL_CALIBRATED},
    // Both profiles carry the mnemonic "PROF1"; hosts tell them apart by their record.
    {"Профиль1", kMm, "%5.1f", "PROF1", "MM", "Профиль1", kScaleMin, kScaleMax, 0},
    {"Профиль2", kMm, "%5.1f", "PROF1", "MM", "Профиль2", kScaleMin, kScaleMax, 0},
    {"Диаметр", kMm, "%5.1f", "CALI", "MM", "Диаметр", kScaleMin, kScaleMax, 0},
};

namespace {

constexpr int kTexts = 6;

// The descriptors' texts in code page 1251, converted once.
const std::array<std::array<std::string, kTexts>, DRIVER_CHANNELS>& RecordTexts()
{
    static const auto texts = [] {
        std::array<std::array<std::string, kTexts>, DRIVER_CHANNELS> t;
        for (int row = 0; row < DRIVER_CHANNELS; ++row) {
            const ChannelDescriptor& d = CHANNEL_DESCRIPTORS[row];
            // Must keep the order of the strings array in RegisterChannels: the two are matched by
            // index alone.
            const char* utf8[kTexts] = {d.name, d.units, d.format, d.mnemonic, d.unitCode,
                                        d.description};
            for (int i = 0; i < kTexts; ++i) t[row][i] = platform::Cp1251(utf8[i]);
        }
        return t;
    }();
    return texts;
}

constexpr int32_t kRecordMode = 1;
constexpr int32_t kRecordTrack = 1;
constexpr int32_t kRecordLink = -1;
constexpr int32_t kMillimetreRowsEnd = DRIVER_CHANNELS;

}  // namespace

HostChannelRecord& CCaliperDriver::Record(int32_t row)
{
    return m_channelTable->records[m_firstChannel + row];
}

void CCaliperDriver::RegisterChannels(HostChannelTable* table)
{
    m_firstChannel = table->firstChannel;
    // The count takes in the channels ahead of the driver's; the value array needs one cell more,
    // as row n sits in cell firstChannel + 1 + n. With firstChannel 1 the count is 13 and the
    // array has 14 cells, the last row, 11, using cell 13.
    table->channelCount = m_firstChannel + DRIVER_CHANNELS;
    m_valueCount = m_firstChannel + DRIVER_CHANNELS + 1;

    const auto& texts = RecordTexts();
    for (int32_t row = 0; row < DRIVER_CHANNELS; ++row) {
        const ChannelDescriptor& d = CHANNEL_DESCRIPTORS[row];
        // The record's id stays as the host set it; GetChannelInfo compares against it.
        HostChannelRecord& r = table->records[m_firstChannel + row];
        r.mode = kRecordMode;
        r.scaleMin = d.scaleMin;
        r.scaleMinExtra = 0;
        r.scaleMax = d.scaleMax;
        r.scaleMaxExtra = 0;
        r.track = kRecordTrack;
        r.trackExtra = 0;
        r.flags = d.flags;
        r.enabled = 1;
        r.link = kRecordLink;
        HostString* strings[kTexts] = {&r.name, &r.units, &r.format, &r.mnemonic, &r.unitCode,
                                       &r.description};
        for (int i = 0; i < kTexts; ++i) {
            HostStringAssignN(strings[i], texts[row][i].data(), texts[row][i].size());
        }
    }
}

void CCaliperDriver::EnableMillimetreChannels()
{
    // Rows 5..11, so the profiles and the diameter are switched on along with the calibrated
    // radii.
    for (int32_t row = ROW_CALIBRATED_RADIUS1; row < kMillimetreRowsEnd; ++row) {
        Record(row).enabled = 1;
    }
}

void CCaliperDriver::DisableCalibratedChannels()
{
    for (int32_t row = 0; row < DRIVER_CHANNELS; ++row) {
        HostChannelRecord& r = Record(row);
        // Goes by the flags in the record, not by row range: rows 5..8 go off, while the profiles
        // and the diameter keep their state.
        if (r.flags & CHANNEL_CALIBRATED) r.enabled = 0;
    }
}

}  // namespace kl58
