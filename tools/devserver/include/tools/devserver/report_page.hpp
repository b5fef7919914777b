#pragma once

#include "tools/devserver/bidder.hpp"
#include "tools/devserver/http_json.hpp"
#include "tools/devserver/native_network.hpp"
#include "tools/devserver/route_module.hpp"

namespace devserver {

inline constexpr const char* kReportPagePath = "/";
inline constexpr const char* kReportDataPath = "/report/data";

// The server's report for a person watching a run: GET / is one self-contained HTML page (its
// styles, script and charts inline, nothing fetched from elsewhere) with a table and small charts
// per native ad unit and per bidder seat, which polls GET /report/data every 1.5 s. The figures
// are the native network's and the bidder's own counts, read when each request comes.
class ReportPage : public RouteModule {
public:
    // Both must outlive the page; the server owns all three once mounted.
    ReportPage(const NativeNetwork& network, const Bidder& bidder) : network_(network), bidder_(bidder) {}

    void mount(Routes& routes) override;

    // What GET /report/data answers: {"adUnits": the native network's report's units, "seats":
    // {"SEAT": {"requests", "fills", "impressions", "revenue"}}}. Banner seats have no click or
    // view trackers, so they have no clicks or time in view.
    ordered_json data() const;

private:
    const NativeNetwork& network_;
    const Bidder& bidder_;
};

}  // namespace devserver
