/*
 * Chooses recovery slices that determine the lost input slices, then computes the lost ones as
 * weighted sums over GF(2^16). ChooseRepair works on coefficients alone; its choice goes to Repair
 * with the same lost slices in the same order, since rows follow the chosen exponents and columns
 * the lost slices. Repair inverts that matrix, gives each recovery and known slice one coefficient
 * per lost slice, and streams them all through fixed windows into the outputs. The MD5s are
 * compared only after the last window, so the outputs are filled before the outcome is known.
 */
#include "recovery/repair.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "recovery/field.h"

namespace recovery {

namespace {

// Even, so that no 16-bit word is split between two windows. Memory grows by one window per lost
// slice, not with the slice size.
constexpr std::size_t kWindow = 1 << 20;
// A multiple of field::kAlignment, so buffers that start on it lie alike, as MultiplyAdd demands.
constexpr std::size_t kLine = 64;

using Matrix = std::vector<std::vector<Word>>;

/// The coefficients of the lost slices in the recovery slice of exponent.
std::vector<Word> RowOf(std::uint32_t exponent, std::span<const std::int64_t> lost) {
  std::vector<Word> row;
  for (const std::int64_t slice : lost)
    row.push_back(field::Power(InputConstant(slice), exponent));
  return row;
}

/// The inverse of the square matrix a, or an empty one when it has none.
Matrix Inverse(Matrix a) {
  // Gauss-Jordan elimination: the steps that turn a into the identity are applied to b as well,
  // which starts as the identity and ends as the inverse.
  const std::size_t n = a.size();
  Matrix b(n, std::vector<Word>(n, 0));
  for (std::size_t i = 0; i < n; ++i)
    b[i][i] = 1;
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    // Division needs a pivot other than 0, so a lower row that has one is swapped in. If there is
    // none, the columns are dependent and no inverse exists.
    while (pivot < n && a[pivot][col] == 0)
      ++pivot;
    if (pivot == n) return {};
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    // Copied first, because the loop overwrites a[col][col] with 1 when j reaches col; later
    // entries would otherwise be divided by 1.
    const Word scale = a[col][col];
    for (std::size_t j = 0; j < n; ++j) {
      a[col][j] = field::Divide(a[col][j], scale);
      b[col][j] = field::Divide(b[col][j], scale);
    }
    for (std::size_t row = 0; row < n; ++row) {
      // Also a copy, as the loop clears a[row][col]. Subtraction in this field is XOR, so adding
      // factor times the pivot row cancels the entry.
      const Word factor = a[row][col];
      if (row == col || factor == 0) continue;
      for (std::size_t j = 0; j < n; ++j) {
        a[row][j] ^= field::Multiply(factor, a[col][j]);
        b[row][j] ^= field::Multiply(factor, b[col][j]);
      }
    }
  }
  return b;
}

/// A buffer aligned for the field.
struct Aligned {
  explicit Aligned(std::size_t bytes) : storage(std::make_unique<std::byte[]>(bytes + kLine)) {
    // Skips to the next multiple of 64: an address with remainder 16 moves on by 48, one with
    // remainder 0 stays. The extra kLine bytes allocated leave room for this.
    const auto raw = reinterpret_cast<std::uintptr_t>(storage.get());
    data = storage.get() + (kLine - raw % kLine) % kLine;
  }
  std::unique_ptr<std::byte[]> storage;
  // Points into the heap block, which stays where it is when the struct is moved, so a vector of
  // these may grow.
  std::byte* data;
};

}  // namespace

RepairChoice ChooseRepair(const FoundSet& set, std::span<const std::int64_t> lost) {
  RepairChoice choice;
  choice.lost = static_cast<std::int64_t>(lost.size());
  const std::vector<std::uint32_t> usable = set.usable_exponents();
  choice.available = static_cast<std::int64_t>(usable.size());
  // The early returns leave the outcome at its default, kIncomplete, with both counts already
  // filled in.
  if (!set.complete()) return choice;
  for (const std::int64_t slice : lost) {
    if (set.described(slice) == nullptr) return choice;
  }
  if (lost.size() > usable.size()) {
    choice.outcome = RepairOutcome::kTooFew;
    return choice;
  }
  // Rows kept in echelon form: each reduced by those before, kept when
  // something is left, with its first column that is not zero.
  std::vector<std::vector<Word>> basis;
  std::vector<std::size_t> pivots;
  for (const std::uint32_t exponent : usable) {
    if (basis.size() == lost.size()) break;
    std::vector<Word> row = RowOf(exponent, lost);
    for (std::size_t b = 0; b < basis.size(); ++b) {
      // Each kept row is 0 at the pivots of those before it, so going in order never brings back
      // an entry already cleared. With slices 0 and 1 lost (constants 2 and 4), exponent 0 gives
      // 1, 1 and exponent 1 gives 2, 4; the factor is 2, which leaves 0, 6, and the row is kept.
      const Word factor = field::Divide(row[pivots[b]], basis[b][pivots[b]]);
      if (factor == 0) continue;
      for (std::size_t j = 0; j < row.size(); ++j)
        row[j] ^= field::Multiply(factor, basis[b][j]);
    }
    const auto pivot = std::find_if(row.begin(), row.end(), [](Word w) { return w != 0; });
    if (pivot == row.end()) continue;
    pivots.push_back(static_cast<std::size_t>(pivot - row.begin()));
    basis.push_back(std::move(row));
    choice.exponents.push_back(exponent);
  }
  choice.outcome = basis.size() == lost.size() ? RepairOutcome::kRepaired : RepairOutcome::kSingular;
  // A partial choice solves nothing, so none of it is handed on.
  if (choice.outcome != RepairOutcome::kRepaired) choice.exponents.clear();
  return choice;
}

RepairResult Repair(const FoundSet& set, const RepairChoice& choice, std::span<const std::int64_t> lost,
                    std::span<ByteSource* const> files, const KnownSlice& known,
                    const std::vector<std::span<std::byte>>& outputs) {
  RepairResult result;
  result.outcome = choice.outcome;
  if (choice.outcome != RepairOutcome::kRepaired || choice.exponents.size() != lost.size() ||
      outputs.size() != lost.size())
    return result;
  result.exponents = choice.exponents;
  for (std::size_t c = 0; c < lost.size(); ++c) {
    if (static_cast<std::int64_t>(outputs[c].size()) != set.described(lost[c])->length) {
      result.outcome = RepairOutcome::kIncomplete;
      return result;
    }
  }
  const std::size_t l = lost.size();
  const std::int64_t slice_size = set.main->slice_size;
  // Each file of the set is one input slice, so the IDs count the slices.
  const auto slice_count = static_cast<std::int64_t>(set.main->ids.size());

  // lost = B × (recovery − the known slices' share), so each lost slice is
  // a sum over the recovery slices and the known slices, each times its
  // coefficient.
  Matrix a;
  for (const std::uint32_t exponent : choice.exponents)
    a.push_back(RowOf(exponent, lost));
  const Matrix b = Inverse(a);
  if (b.empty()) {
    result.outcome = RepairOutcome::kSingular;
    return result;
  }
  struct Source {
    ByteSource* file;                ///< a recovery slice's file, or nullptr for a known slice
    std::int64_t offset;             ///< of the slice in the file
    std::int64_t length;             ///< bytes of it in the file; zeros after
    std::int64_t slice;              ///< the input slice, or -1
    std::vector<Word> coefficients;  ///< per lost slice
  };
  std::vector<Source> sources;
  for (std::size_t r = 0; r < l; ++r) {
    const FoundSlice& found = set.slices.at(choice.exponents[r]);
    Source source{files[found.file], found.offset, slice_size, -1, {}};
    // Column r of the inverse, since its rows stand for the lost slices and its columns for the
    // chosen exponents.
    for (std::size_t c = 0; c < l; ++c)
      source.coefficients.push_back(b[c][r]);
    sources.push_back(std::move(source));
  }
  for (std::int64_t slice = 0; slice < slice_count; ++slice) {
    if (std::find(lost.begin(), lost.end(), slice) != lost.end()) continue;
    Source source{nullptr, 0, set.described(slice)->length, slice, std::vector<Word>(l, 0)};
    const Word constant = InputConstant(slice);
    for (std::size_t r = 0; r < l; ++r) {
      // The known slice's share of recovery slice r, carried through the inverse and summed over
      // r. With one slice lost and exponent 0, each power and the inverse are 1, so the lost slice
      // is the plain XOR of the recovery slice and all known ones.
      const Word power = field::Power(constant, choice.exponents[r]);
      for (std::size_t c = 0; c < l; ++c)
        source.coefficients[c] ^= field::Multiply(b[c][r], power);
    }
    sources.push_back(std::move(source));
  }

  Aligned input(kWindow);
  std::vector<Aligned> windows;
  for (std::size_t c = 0; c < l; ++c)
    windows.emplace_back(kWindow);
  std::vector<Md5> md5s(l);
  for (std::int64_t at = 0; at < slice_size; at += static_cast<std::int64_t>(kWindow)) {
    const auto step = static_cast<std::size_t>(std::min<std::int64_t>(kWindow, slice_size - at));
    for (auto& window : windows)
      std::memset(window.data, 0, step);
    for (const Source& source : sources) {
      // Nothing is read past the end of a short slice: its remaining bytes count as zeros, which
      // add nothing to the sums.
      const auto wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(source.length - at, 0, step));
      if (wanted == 0) continue;
      // Owned by this pass of the loop and closed at its end; recovery files belong to the caller
      // and stay open.
      std::unique_ptr<ByteSource> opened = source.file ? nullptr : known(source.slice);
      ByteSource* const file = source.file ? source.file : opened.get();
      if (file == nullptr ||
          file->ReadAt(source.offset + at, {input.data, wanted}) != static_cast<std::int64_t>(wanted)) {
        result.outcome = RepairOutcome::kReadFailed;
        result.slice = source.slice;
        return result;
      }
      // Clears what an earlier source left behind. It also supplies the zero byte that completes
      // the last word of an odd length: 5 bytes are multiplied as 6.
      std::memset(input.data + wanted, 0, step - wanted);
      for (std::size_t c = 0; c < l; ++c)
        field::MultiplyAdd(input.data, windows[c].data, (wanted + 1) / 2 * 2, source.coefficients[c]);
    }
    for (std::size_t c = 0; c < l; ++c) {
      const auto length = static_cast<std::int64_t>(outputs[c].size());
      // The window holds a full slice, but the file may be shorter; the padding beyond its length
      // goes neither into the output nor into the MD5.
      const auto kept = static_cast<std::size_t>(std::clamp<std::int64_t>(length - at, 0, step));
      std::memcpy(outputs[c].data() + at, windows[c].data, kept);
      md5s[c].Add(windows[c].data, kept);
    }
  }
  for (std::size_t c = 0; c < l; ++c) {
    const FileDescFacts* desc = set.described(lost[c]);
    if (md5s[c].Result() != desc->whole) {
      result.outcome = RepairOutcome::kWrong;
      return result;
    }
  }
  return result;
}

}  // namespace recovery
