#include "platform/sim/scenario_fields.h"

#include <cmath>

namespace orv::sim {

namespace {
// The value as the file has it, shortened to what fits on one error line.
std::string Shown(const Json& j) {
  std::string s = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  constexpr std::size_t kMax = 60;
  if (s.size() > kMax) s = s.substr(0, kMax) + "...";
  return s;
}

const char* Kind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a text";
    case Json::value_t::boolean: return "true or false";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

std::string FormatLimit(std::int64_t v) { return std::to_string(v); }

std::string FormatLimit(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<std::int64_t>(v));
  return std::to_string(v);
}
}  // namespace

ScenarioError::ScenarioError(const std::string& field, const std::string& problem)
    : std::runtime_error((field.empty() ? std::string("the scenario") : field) + ": " + problem),
      field_(field),
      problem_(problem) {}

void Field::Fail(const std::string& problem) const { throw ScenarioError(path_, problem); }

void Field::RequireObject() const {
  if (!j_->is_object()) Fail(std::string("expected an object {...}, got ") + Kind(*j_) + " " + Shown(*j_));
}

std::string Field::ChildPath(const std::string& key) const {
  if (origins_) {
    auto it = origins_->find(key);
    if (it != origins_->end()) return it->second;
  }
  return path_.empty() ? key : path_ + "." + key;
}

bool Field::Has(const std::string& key) const {
  RequireObject();
  return j_->contains(key);
}

std::optional<Field> Field::Find(const std::string& key) const {
  RequireObject();
  auto it = j_->find(key);
  if (it == j_->end()) return std::nullopt;
  return Field(*it, ChildPath(key));
}

Field Field::operator[](const std::string& key) const {
  auto f = Find(key);
  if (!f) Fail("\"" + key + "\" is missing");
  return *f;
}

std::vector<std::pair<std::string, Field>> Field::Members() const {
  RequireObject();
  std::vector<std::pair<std::string, Field>> out;
  for (auto it = j_->begin(); it != j_->end(); ++it) out.emplace_back(it.key(), Field(it.value(), ChildPath(it.key())));
  return out;
}

std::vector<Field> Field::Elements() const {
  if (!j_->is_array()) Fail(std::string("expected a list [...], got ") + Kind(*j_) + " " + Shown(*j_));
  std::vector<Field> out;
  out.reserve(j_->size());
  for (std::size_t i = 0; i < j_->size(); ++i) out.emplace_back((*j_)[i], path_ + "[" + std::to_string(i) + "]");
  return out;
}

std::vector<Field> Field::Elements(std::size_t count, const char* what) const {
  if (!j_->is_array() || j_->size() != count) Fail(std::string("expected ") + what + ", got " + Shown(*j_));
  return Elements();
}

std::string Field::String() const {
  if (!j_->is_string()) Fail(std::string("expected a text \"...\", got ") + Kind(*j_) + " " + Shown(*j_));
  return j_->get<std::string>();
}

bool Field::Bool() const {
  if (!j_->is_boolean()) Fail(std::string("expected true or false, got ") + Shown(*j_));
  return j_->get<bool>();
}

std::int64_t Field::Int(std::int64_t lo, std::int64_t hi) const {
  const std::string wanted = "expected a whole number from " + FormatLimit(lo) + " to " + FormatLimit(hi) + ", got ";
  if (j_->is_number_integer()) {
    // Unsigned members above the signed range are out of every range asked for here.
    if (j_->is_number_unsigned() && j_->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      Fail(wanted + Shown(*j_));
    }
    const auto v = j_->get<std::int64_t>();
    if (v < lo || v > hi) Fail(wanted + Shown(*j_));
    return v;
  }
  if (j_->is_number_float()) {
    const double v = j_->get<double>();
    // Compared as numbers before any conversion, so that no value can overflow one.
    // (2^63 itself is the first double past every 64-bit integer.)
    if (!std::isfinite(v) || v != std::floor(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi) ||
        v >= 9223372036854775808.0) {
      Fail(wanted + Shown(*j_));
    }
    return static_cast<std::int64_t>(v);
  }
  Fail(wanted + Kind(*j_) + " " + Shown(*j_));
}

std::uint64_t Field::UInt64() const {
  if (j_->is_number_unsigned()) return j_->get<std::uint64_t>();
  if (j_->is_number_integer() && j_->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(j_->get<std::int64_t>());
  Fail("expected a whole number from 0 to 18446744073709551615, got " + Shown(*j_));
}

double Field::Number(double lo, double hi) const {
  const std::string wanted = "expected a number from " + FormatLimit(lo) + " to " + FormatLimit(hi) + ", got ";
  if (!j_->is_number()) Fail(wanted + Kind(*j_) + " " + Shown(*j_));
  const double v = j_->get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) Fail(wanted + Shown(*j_));
  return v;
}

std::string Field::Word(std::initializer_list<const char*> words) const {
  std::string list;
  for (const char* w : words) list += (list.empty() ? "" : ", ") + std::string("\"") + w + "\"";
  if (j_->is_string()) {
    const auto s = j_->get<std::string>();
    for (const char* w : words) {
      if (s == w) return s;
    }
  }
  Fail("expected one of " + list + ", got " + Shown(*j_));
}

std::string Field::String(const std::string& key, const std::string& fallback) const {
  auto f = Find(key);
  return f ? f->String() : fallback;
}

bool Field::Bool(const std::string& key, bool fallback) const {
  auto f = Find(key);
  return f ? f->Bool() : fallback;
}

std::int64_t Field::Int(const std::string& key, std::int64_t lo, std::int64_t hi, std::int64_t fallback) const {
  auto f = Find(key);
  return f ? f->Int(lo, hi) : fallback;
}

double Field::Number(const std::string& key, double lo, double hi, double fallback) const {
  auto f = Find(key);
  return f ? f->Number(lo, hi) : fallback;
}

std::string Field::Word(const std::string& key, std::initializer_list<const char*> words,
                        const std::string& fallback) const {
  auto f = Find(key);
  return f ? f->Word(words) : fallback;
}

PointValue ReadPointValue(const Field& f) {
  auto xy = f.Elements(2, "[x, y]");
  return PointValue{static_cast<std::int32_t>(xy[0].Int(-kMaxPixels, kMaxPixels)),
                    static_cast<std::int32_t>(xy[1].Int(-kMaxPixels, kMaxPixels))};
}

RectValue ReadRectValue(const Field& f) {
  auto r = f.Elements(4, "[left, top, width, height]");
  return RectValue{static_cast<std::int32_t>(r[0].Int(-kMaxPixels, kMaxPixels)),
                   static_cast<std::int32_t>(r[1].Int(-kMaxPixels, kMaxPixels)),
                   static_cast<std::int32_t>(r[2].Int(0, kMaxPixels)),
                   static_cast<std::int32_t>(r[3].Int(0, kMaxPixels))};
}

}  // namespace orv::sim
