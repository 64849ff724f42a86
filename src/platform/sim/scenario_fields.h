// Reading a scenario: every value is checked for its type and its range as it is read, and
// a wrong one stops the scenario with one error that names the field where it stands in
// the file, such as "runs[1].windows[2].rect: expected [left, top, width, height], got
// [10, 20]". Nothing of a refused scenario runs. The simulated desktop reads its own parts
// of a scenario (the screen, the windows, the controls) with these; the scenario runner
// above it reads the rest.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orv::sim {

using Json = nlohmann::ordered_json;

class ScenarioError : public std::runtime_error {
 public:
  ScenarioError(const std::string& field, const std::string& problem);
  const std::string& field() const { return field_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string field_;
  std::string problem_;
};

// Bounds the simulated desktop keeps every scenario within, so that no arithmetic on its
// values can overflow: screen coordinates and sizes, and virtual time.
inline constexpr std::int64_t kMaxPixels = 1'000'000;
inline constexpr double kMaxMs = 86'400'000.0;  // one day

// One value of the scenario and where it stands.
class Field {
 public:
  Field(const Json& value, std::string path) : j_(&value), path_(std::move(path)) {}
  // The top of a run, whose members may come from the scenario's top level or from one of
  // its `runs`: `origins` names where each member stands ("runs[1].windows").
  Field(const Json& value, std::shared_ptr<const std::map<std::string, std::string>> origins)
      : j_(&value), origins_(std::move(origins)) {}

  const Json& json() const { return *j_; }
  const std::string& path() const { return path_; }
  [[noreturn]] void Fail(const std::string& problem) const;

  bool IsNull() const { return j_->is_null(); }
  bool IsString() const { return j_->is_string(); }
  bool IsBool() const { return j_->is_boolean(); }
  bool IsNumber() const { return j_->is_number(); }
  bool IsObject() const { return j_->is_object(); }
  bool IsArray() const { return j_->is_array(); }

  // Members of an object (this must be one) and elements of an array.
  bool Has(const std::string& key) const;
  std::optional<Field> Find(const std::string& key) const;
  Field operator[](const std::string& key) const;  // a member that must be there
  std::vector<std::pair<std::string, Field>> Members() const;
  std::vector<Field> Elements() const;
  std::vector<Field> Elements(std::size_t count, const char* what) const;  // exactly `count`
  void RequireObject() const;

  std::string String() const;
  bool Bool() const;
  // A whole number (written with or without a fraction of zero) within [lo, hi].
  std::int64_t Int(std::int64_t lo, std::int64_t hi) const;
  std::uint64_t UInt64() const;  // 0 to 2^64 - 1
  // A finite number within [lo, hi].
  double Number(double lo, double hi) const;
  // One of the given words.
  std::string Word(std::initializer_list<const char*> words) const;

  // Optional members: the fallback when the member is missing.
  std::string String(const std::string& key, const std::string& fallback) const;
  bool Bool(const std::string& key, bool fallback) const;
  std::int64_t Int(const std::string& key, std::int64_t lo, std::int64_t hi, std::int64_t fallback) const;
  double Number(const std::string& key, double lo, double hi, double fallback) const;
  std::string Word(const std::string& key, std::initializer_list<const char*> words, const std::string& fallback) const;

 private:
  std::string ChildPath(const std::string& key) const;
  const Json* j_;
  std::string path_;
  std::shared_ptr<const std::map<std::string, std::string>> origins_;
};

// Typed forms the scenario uses in several places.
struct PointValue {
  std::int32_t x = 0, y = 0;
};
PointValue ReadPointValue(const Field& f);  // [x, y]
struct RectValue {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
};
RectValue ReadRectValue(const Field& f);  // [left, top, width, height]

}  // namespace orv::sim
