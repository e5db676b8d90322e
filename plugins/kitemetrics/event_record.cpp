/*
 * Builds the JSON record of one tracked event, stamped with a UTC time in RFC 3339 form.
 */
#include "kitemetrics/event_record.hpp"

#include <fmt/format.h>

namespace tessmar::kitemetrics {

std::string rfc3339(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ns = time_point_cast<nanoseconds>(t);
  // floor rounds towards the past, so times before 1970 also get the right day and a time of day
  // that is not negative.
  const auto day = floor<days>(ns);
  const year_month_day date(day);
  const hh_mm_ss time(floor<nanoseconds>(ns - day));
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                time.hours().count(), time.minutes().count(), time.seconds().count());
  // Half a second becomes ".500000000" and then ".5". A zero fraction is skipped, since stripping
  // its zeros would leave a bare ".".
  if (const auto fraction = time.subseconds().count(); fraction != 0) {
    std::string digits = fmt::format(".{:09}", fraction);
    while (digits.back() == '0') digits.pop_back();
    out += digits;
  }
  out += 'Z';
  return out;
}

nlohmann::json event_record(std::string_view name, std::optional<nlohmann::json> props, std::string_view session_id,
                            const nlohmann::json& system_props, std::chrono::system_clock::time_point at) {
  nlohmann::json record = nlohmann::json::object();
  record["eventName"] = name;
  // The key is written even without props, as null.
  record["props"] = props ? std::move(*props) : nlohmann::json(nullptr);
  record["sessionId"] = session_id;
  record["systemProps"] = system_props;
  record["timestamp"] = rfc3339(at);
  return record;
}

}  // namespace tessmar::kitemetrics
