/*
 * Checks every field of an open-file request against the fixed shape a browse button sends, with
 * the given title and one filter.
 */
#include <platform/ui/testing/BrowseRequest.h>

#include <gtest/gtest.h>

#include <vector>

namespace uitest {

void ExpectBrowseRequest(const platform::ui::OpenFileRequest& request, const std::string& title,
                         const platform::ui::FileFilter& filter)
{
    EXPECT_EQ(request.title, title);
    // Comparing with a one-element vector fails on an extra filter as well as on a wrong one.
    EXPECT_EQ(request.filters, (std::vector<platform::ui::FileFilter>{filter}));
    EXPECT_EQ(request.filterIndex, 1u);
    EXPECT_EQ(request.flags, platform::ui::OFN_EXPLORER | platform::ui::OFN_FILEMUSTEXIST);
    EXPECT_EQ(request.pathBufferSize, 520u);
    EXPECT_EQ(request.initialFile, "");
    EXPECT_EQ(request.initialDirectory, "");
}

}  // namespace uitest
