#pragma once
// What the monitor makes of a few replies beyond copying a value: page counts by paper size,
// the multistatus list, the error history, and the maker's maintenance, meter and model blocks.
// The functions build the data-file text; the engine writes it.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

// Limits of the parsers' own buffers.
inline constexpr std::size_t kMaxRegroupTokenChars = 31;
inline constexpr std::size_t kMaxParsedListChars = 1999;
inline constexpr std::size_t kMaxSizeCountChars = 7;
inline constexpr std::size_t kMaxStatusLineChars = 31;
inline constexpr std::size_t kMaxMaintenanceLineChars = 1053;

// ---- page counts ----

// Turns per-size counts ("A4=1,LETTER=2,...") into group counts ("A4/LETTER=1,..."); nullopt when
// the list ends before all four groups were written or a name or value is too long.
std::optional<std::string> regroup_page_counts(std::string_view value);
// Every "LEGAL/FOLIO" becomes "LEGAL/A4LONG/FOLIO".
std::string widen_legal_folio(std::string_view value);

inline constexpr std::size_t kSizeCountCount = 6;
using SizeCounts = std::array<std::optional<std::string>, kSizeCountCount>;
// The six size counts in their fixed order (A4/Letter, Legal/Folio, B5/Exe, Envelopes, A5, Others).
SizeCounts find_size_counts(std::string_view value);
// "A4/Letter=%s,Legal/Folio=%s,B5/Exe=%s,Envelopes=%s,A5/A5 L=%s,Others=%s", "0" for a missing count.
std::string page_count_summary(const SizeCounts& counts);
// One "PRINT_PAGE_COUNT_...,\"%s\"," line per count that was found.
std::vector<std::string> page_count_lines(const SizeCounts& counts);

// ---- multistatus ----

// "\"Status1=10001\",\"Status2=40000\"" for the plain item of the "MULTISTATUS" category.
std::string multistatus_list(std::string_view reply);
// "STATUS1,\"10001\"" lines ("MULTISTATUS_DIVIDE" category).
std::vector<std::string> multistatus_status_lines(std::string_view reply);
// "STATUS1,\"CODE=10001\"," lines (the divided command with the "MULTISTATUS" category).
std::vector<std::string> multistatus_divided_lines(std::string_view reply);

// ---- error history ----

struct NamedValue {
  std::string name;
  std::string value;
};
enum class HistoryForm { Plain, Divided };
// Pairs of items (page-count line, then value line) per entry; nullopt when the reply holds no
// entry (no TAB "1" TAB).
std::optional<std::vector<NamedValue>> error_history_items(std::string_view reply, HistoryForm form);

// ---- the maker's categories ----

// "VMMAINTENANCEINFO,\"...FF\",".
std::string maintenance_line(std::string_view reply);
// The meter block from "MODEL" on, with ="  turned into ," and ," into ",; nullopt without "MODEL".
std::optional<std::string> meter_block(std::string_view reply);
// "ENGINETYPE,\"...\""; nullopt without "ENGINETYPE=".
std::optional<std::string> engine_type_line(std::string_view reply);

}  // namespace orvek
