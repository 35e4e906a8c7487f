#include "system/net/datagram.h"

#include "system/display/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string Hex(const sys::Sha256Tag& tag) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : tag) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// RFC 4231's test cases for HMAC-SHA-256 (case 5, a truncated tag, left out).
TEST(HmacSha256, MatchesTheRfc4231Vectors) {
    struct Case {
        std::vector<std::uint8_t> key, data;
        const char* tag;
    };
    const std::string longText1 = "Test Using Larger Than Block-Size Key - Hash Key First";
    const std::string longText2 =
        "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
        "hashed before being used by the HMAC algorithm.";
    const std::vector<Case> cases = {
        {std::vector<std::uint8_t>(20, 0x0b), Bytes("4869205468657265"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Bytes("4a656665"), Bytes("7768617420646f2079612077616e7420666f72206e6f7468696e673f"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {Bytes("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<std::uint8_t>(50, 0xcd),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::vector<std::uint8_t>(131, 0xaa), std::vector<std::uint8_t>(longText1.begin(), longText1.end()),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::vector<std::uint8_t>(131, 0xaa), std::vector<std::uint8_t>(longText2.begin(), longText2.end()),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Hex(sys::HmacSha256(cases[i].key.data(), cases[i].key.size(), cases[i].data.data(),
                                      cases[i].data.size())),
                  cases[i].tag)
            << "case " << i + 1;
}

TEST(HmacSha256, TagsCompareWhole) {
    const std::uint8_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5};
    EXPECT_TRUE(sys::TagsEqual(a, a, 4));
    EXPECT_FALSE(sys::TagsEqual(a, b, 4));
}

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint32_t kTestMessage = 0x414;

sys::LResult QuietProcedure(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    return sys::DefaultWindowProcedure(w, m, wp, lp);
}

// One message per arrival, as the asynchronous select gives them: the next
// comes only after the owner has read.
TEST(DatagramSocket, ReadinessReachesTheWindowOncePerRead) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    sys::WindowClass c;
    c.name = "datagram test";
    c.procedure = &QuietProcedure;
    ASSERT_NE(sys::RegisterWindowClass(c), 0);
    const sys::WindowHandle window = sys::CreateWindowWithClass(0, "datagram test", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);

    sys::DatagramSocket receiver, sender;
    ASSERT_EQ(sys::OpenDatagramSocket(kLoopback, 0, false, false, &receiver), 0);
    ASSERT_EQ(sys::OpenDatagramSocket(kLoopback, 0, false, false, &sender), 0);
    const std::uint16_t port = sys::GetDatagramSocketPort(receiver);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(sys::SelectDatagramSocket(receiver, window, kTestMessage));

    ASSERT_EQ(sys::SendDatagram(sender, kLoopback, port, "one", 3), 0);
    ASSERT_EQ(sys::SendDatagram(sender, kLoopback, port, "two", 3), 0);
    sys::PollDatagramSockets();
    sys::PollDatagramSockets();
    sys::QueuedMessage m;
    int messages = 0;
    while (sys::PeekWindowMessage(&m, window, kTestMessage, kTestMessage, sys::kPeekRemove)) {
        ++messages;
        EXPECT_EQ(m.wParam, sys::WParam(receiver));
        EXPECT_EQ(m.lParam & 0xFFFF, sys::kSocketEventRead);
    }
    EXPECT_EQ(messages, 1);

    char buffer[16];
    std::uint32_t from = 0;
    std::uint16_t fromPort = 0;
    ASSERT_EQ(sys::ReceiveDatagram(receiver, buffer, sizeof buffer, &from, &fromPort), 3);
    EXPECT_EQ(std::string(buffer, 3), "one");
    EXPECT_EQ(from, kLoopback);
    EXPECT_EQ(fromPort, sys::GetDatagramSocketPort(sender));
    sys::PollDatagramSockets();
    EXPECT_TRUE(sys::PeekWindowMessage(&m, window, kTestMessage, kTestMessage, sys::kPeekRemove));
    ASSERT_EQ(sys::ReceiveDatagram(receiver, buffer, sizeof buffer, nullptr, nullptr), 3);
    EXPECT_EQ(sys::ReceiveDatagram(receiver, buffer, sizeof buffer, nullptr, nullptr), -1);  // nothing waits

    EXPECT_TRUE(sys::CloseDatagramSocket(receiver));
    EXPECT_TRUE(sys::CloseDatagramSocket(sender));
    sys::ResetWindowSystem();
}

TEST(DatagramSocket, ABoundPortIsRefusedUnlessShared) {
    sys::DatagramSocket a, b, c, d;
    ASSERT_EQ(sys::OpenDatagramSocket(kLoopback, 0, false, false, &a), 0);
    const std::uint16_t port = sys::GetDatagramSocketPort(a);
    EXPECT_NE(sys::OpenDatagramSocket(kLoopback, port, false, false, &b), 0);
    EXPECT_EQ(b, sys::kNoDatagramSocket);
    ASSERT_EQ(sys::OpenDatagramSocket(0x7FFFFFFF, port, false, true, &c), 0);
    ASSERT_EQ(sys::OpenDatagramSocket(0x7FFFFFFF, port, false, true, &d), 0);
    for (sys::DatagramSocket s : {a, c, d}) sys::CloseDatagramSocket(s);
}

}  // namespace
