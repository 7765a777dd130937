/*
 * Checks three decisions about an HTTP request: which route its target leads to, whether it may be
 * served on a given port, and whether its connection stays open afterwards. The tests call the
 * functions directly with literal targets and hand-filled views, so no server or socket takes
 * part. The route in a view is set by hand, which keeps the verdict checks independent of the
 * target parsing.
 */
#include "src/ui/control/http/request_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

TEST(RequestPolicy, RoutesAndVerdicts) {
  EXPECT_EQ(routeFor("/api/status"), Route::kStatus);
  EXPECT_EQ(routeFor("/api/action?x"), Route::kAction);
  // A query is dropped before matching, but a trailing slash counts: this path matches no API
  // route and falls back to the page.
  EXPECT_EQ(routeFor("/api/action/"), Route::kPage);
  // %73 decodes to "s", giving /api/status.
  EXPECT_EQ(routeFor("/api/%73tatus"), Route::kStatus) << "an encoded unreserved character";
  EXPECT_EQ(routeFor("/api%2Fstatus"), Route::kPage) << "an encoded slash is not a slash";
  EXPECT_EQ(routeFor("http://127.0.0.1:80/api/status?x"), Route::kStatus);
  EXPECT_EQ(routeFor("HTTP://127.0.0.1:80"), Route::kPage);
  EXPECT_EQ(routeFor("*"), Route::kServer);
  RequestView view;
  view.target = "/api/action";
  view.route = Route::kAction;
  view.version = 10;  // a local HTTP/1.0 tool without Host
  EXPECT_EQ(checkRequest(view, 80), RequestVerdict::kAllowed);
  // The view is reused: only the version changes, and the missing Host that passed under 1.0 is
  // now refused.
  view.version = 11;
  EXPECT_EQ(checkRequest(view, 80), RequestVerdict::kBadRequest) << "HTTP/1.1 requires Host";
  view.hostHeaders = 2;
  EXPECT_EQ(checkRequest(view, 80), RequestVerdict::kBadRequest);
}

// Only what changes the program is guarded against other sites' pages; the
// Host check guards everything.
TEST(RequestPolicy, OriginAndFetchSiteGuardOnlyWhatChangesTheProgram) {
  struct Case {
    const char* why;
    Route route;
    const char* host;
    const char* origin;  // nullptr: none
    // Empty means no header; unlike origin it must not be null, since its first character is read
    // below.
    const char* fetchSite;
    RequestVerdict verdict;
  };
  // The last row has both a foreign origin and a cross-site fetch, and passes only because its
  // route is kStatus.
  for (const Case& c : std::vector<Case>{
           {"local action", Route::kAction, "127.0.0.1:80", "http://127.0.0.1:80", "same-origin",
            RequestVerdict::kAllowed},
           {"LOCALHOST", Route::kHotkeys, "LOCALHOST:80", "http://localhost:80", "", RequestVerdict::kAllowed},
           {"foreign host", Route::kStatus, "evil.example:80", nullptr, "", RequestVerdict::kForbidden},
           {"other port", Route::kPage, "127.0.0.1:81", nullptr, "", RequestVerdict::kForbidden},
           {"foreign origin", Route::kAction, "127.0.0.1:80", "http://evil.example", "", RequestVerdict::kForbidden},
           {"https origin", Route::kHotkeys, "127.0.0.1:80", "https://127.0.0.1:80", "", RequestVerdict::kForbidden},
           {"cross-site", Route::kAction, "127.0.0.1:80", nullptr, "Cross-Site", RequestVerdict::kForbidden},
           {"same-site", Route::kHotkeys, "127.0.0.1:80", nullptr, "same-site", RequestVerdict::kForbidden},
           {"a fetch-site list", Route::kAction, "127.0.0.1:80", nullptr, "none,none", RequestVerdict::kForbidden},
           {"reading is not guarded", Route::kStatus, "127.0.0.1:80", "http://evil.example", "cross-site",
            RequestVerdict::kAllowed},
       }) {
    RequestView view;
    view.route = c.route;
    // The same target for every row, so differing verdicts cannot come from it.
    view.target = "/";
    view.hostHeaders = 1;
    view.host = c.host;
    view.originHeaders = c.origin ? 1 : 0;
    view.origin = c.origin ? c.origin : "";
    view.fetchSiteHeaders = *c.fetchSite ? 1 : 0;
    view.secFetchSite = c.fetchSite;
    EXPECT_EQ(checkRequest(view, 80), c.verdict) << c.why;
  }
}

TEST(RequestPolicy, KeepAliveFollowsTheVersionAndTheFirstConnectionField) {
  struct Case {
    unsigned version;
    const char* connection;  // nullptr: none
    bool keepAlive;
  };
  // Options are matched whole, in any case and with spaces trimmed: "CLOSE" in a list closes,
  // "closed" does not. With no match the version decides: 11 stays open, 10 closes.
  for (const Case& c : std::vector<Case>{
           {11, nullptr, true},
           {11, "close", false},
           {11, "Upgrade, CLOSE", false},
           {11, "closed", true},
           {10, nullptr, false},
           {10, " Keep-Alive ,te", true},
           {10, "keep-alive-ish", false},
       }) {
    // Stays empty for a null row, because a string_view must not be built from a null pointer.
    std::optional<std::string_view> connection;
    if (c.connection) connection = c.connection;
    EXPECT_EQ(connectionKeepsAlive(c.version, connection), c.keepAlive)
        << c.version << " " << (c.connection ? c.connection : "-");
  }
}

}  // namespace
}  // namespace vistrel
