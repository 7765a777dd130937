#include "src/ui/control/http/request_policy.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(RequestPolicy, RoutesAndVerdicts) {
  EXPECT_EQ(routeFor("/api/status"), Route::kStatus);
  EXPECT_EQ(routeFor("/api/action?x"), Route::kAction);
  EXPECT_EQ(routeFor("/api/action/"), Route::kPage);
  EXPECT_EQ(routeFor("/api/%73tatus"), Route::kStatus) << "an encoded unreserved character";
  EXPECT_EQ(routeFor("/api%2Fstatus"), Route::kPage) << "an encoded slash is not a slash";
  EXPECT_EQ(routeFor("http://127.0.0.1:80/api/status?x"), Route::kStatus);
  EXPECT_EQ(routeFor("HTTP://127.0.0.1:80"), Route::kPage);
  RequestView view;
  view.target = "/api/action";
  view.version = 10;  // a local HTTP/1.0 tool without Host
  EXPECT_EQ(checkRequest(view, 80), RequestVerdict::kAllowed);
  view.version = 11;
  EXPECT_EQ(checkRequest(view, 80), RequestVerdict::kBadRequest) << "HTTP/1.1 requires Host";
  view.hostHeaders = 2;
  EXPECT_EQ(checkRequest(view, 80), RequestVerdict::kBadRequest);
}

}  // namespace
}  // namespace vistrel
