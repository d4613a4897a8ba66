// The bridge's own texts and the pieces a large answer travels in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/bridge.hpp"
#include "shell/long_answers.hpp"
#include "test/awkward_text.hpp"

namespace quorvell {
namespace {

std::string joined(std::string_view text,
                   const std::vector<std::pair<std::size_t, std::size_t>>& pieces) {
  std::string out;
  for (const auto& [offset, length] : pieces) out += text.substr(offset, length);
  return out;
}

bool starts_a_sequence(unsigned char byte) { return (byte & 0xC0) != 0x80; }

struct PieceCase {
  const char* name;
  std::string text;
  std::size_t most;
};

class Utf8Pieces : public testing::TestWithParam<PieceCase> {};

TEST_P(Utf8Pieces, MakeTheTextAgainWithEveryPieceReadableAlone) {
  const auto& [name, text, most] = GetParam();
  const auto pieces = utf8_pieces(text, most);
  EXPECT_EQ(joined(text, pieces), text);
  for (const auto& [offset, length] : pieces) {
    EXPECT_GT(length, 0u);
    EXPECT_LE(length, std::max<std::size_t>(most, 4));
    EXPECT_TRUE(starts_a_sequence(static_cast<unsigned char>(text[offset])))
        << "piece at " << offset;
  }
}

// "é" is two bytes, "€" three and "😀" four: every cut below would land
// inside one of them if it were not moved back.
INSTANTIATE_TEST_SUITE_P(Cuts, Utf8Pieces,
                         testing::Values(PieceCase{"ascii", "abcdefghij", 3},
                                         PieceCase{"two_byte",
                                                   "aé"
                                                   "é"
                                                   "é"
                                                   "é",
                                                   2},
                                         PieceCase{"three_byte", "€€€€€", 4},
                                         PieceCase{"four_byte", "😀😀x😀", 5},
                                         PieceCase{"mixed", "a€é😀b€", 4},
                                         PieceCase{"exact", "abcd", 4}, PieceCase{"empty", "", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Pieces, AreAsLongAsAllowedWhereNoSequenceIsCut) {
  const auto pieces = utf8_pieces(std::string(10, 'x'), 4);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], (std::pair<std::size_t, std::size_t>{0, 4}));
  EXPECT_EQ(pieces[2], (std::pair<std::size_t, std::size_t>{8, 2}));
}

TEST(PieceRequest, ReadsTwoDecimalNumbersAndNothingElse) {
  const auto read = parse_piece_request("12:3");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->answer, 12u);
  EXPECT_EQ(read->index, 3u);
  for (const char* bad :
       {"", "12", "12:", ":3", "a:1", "1:b", "1:2:3", "-1:2", "1: 2", "99999999999999999999:1"}) {
    EXPECT_FALSE(parse_piece_request(bad)) << bad;
  }
}

TEST(LargeAnswers, GiveEachPieceOnceAndForgetTheAnswerAfterTheLast) {
  LargeAnswers answers(4);
  const auto added = answers.add("abcdefghij");
  ASSERT_EQ(added.pieces, 3u);
  EXPECT_EQ(answers.take({added.answer, 2}), "ij");
  EXPECT_FALSE(answers.take({added.answer, 2})) << "a piece is given once";
  EXPECT_FALSE(answers.take({added.answer, 3})) << "there is no fourth piece";
  EXPECT_FALSE(answers.take({added.answer + 1, 0})) << "no such answer";
  EXPECT_EQ(answers.take({added.answer, 0}), "abcd");
  EXPECT_EQ(answers.waiting(), 1u);
  EXPECT_EQ(answers.take({added.answer, 1}), "efgh");
  EXPECT_EQ(answers.waiting(), 0u);
}

TEST(LargeAnswers, KeepTheirOwnPiecesApartAndAreGoneAfterAClear) {
  LargeAnswers answers(4);
  const auto first = answers.add("11112222");
  const auto second = answers.add("33334444");
  EXPECT_NE(first.answer, second.answer);
  EXPECT_EQ(answers.take({second.answer, 0}), "3333");
  EXPECT_EQ(answers.take({first.answer, 0}), "1111");
  answers.clear();
  EXPECT_FALSE(answers.take({first.answer, 1}));
}

TEST(BridgeMessage, ReadsTheCommandAndItsArguments) {
  const auto read = parse_bridge_message(R"({"cmd":"a","args":{"x":1}})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->cmd, "a");
  EXPECT_EQ(read->args, nlohmann::json({{"x", 1}}));
  const auto without = parse_bridge_message(R"({"cmd":"b"})");
  ASSERT_TRUE(without);
  EXPECT_EQ(without->args, nlohmann::json::object());
  EXPECT_FALSE(parse_bridge_message("[1]"));
  EXPECT_FALSE(parse_bridge_message(R"({"cmd":1})"));
  EXPECT_FALSE(parse_bridge_message("{"));
}

struct DepthCase {
  const char* name;
  std::string text;
  std::size_t depth;
};

class JsonNestingDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(JsonNestingDepth, CountsListsAndObjectsOutsideStrings) {
  EXPECT_EQ(json_nesting_depth(GetParam().text), GetParam().depth);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonNestingDepth,
    testing::Values(DepthCase{"scalar", "12", 0}, DepthCase{"empty_list", "[]", 1},
                    DepthCase{"siblings_do_not_add", R"([[1],[2],{"a":[3]}])", 3},
                    DepthCase{"mixed", R"({"a":[{"b":[[]]}]})", 5},
                    DepthCase{"brackets_in_a_string", R"(["[[{{", "]]"])", 1},
                    DepthCase{"escaped_quote_keeps_the_string_open", R"(["\"[[", "x"])", 1},
                    DepthCase{"escaped_backslash_ends_it", R"(["\\", ["x"]])", 2},
                    DepthCase{"stray_closers_do_not_go_below_zero", "]]]}[[", 2},
                    DepthCase{"unclosed", std::string(300, '['), 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonNestingDepth, StopsCountingOncePastTheGivenDepth) {
  const std::string deep(200'000, '[');
  EXPECT_EQ(json_nesting_depth(deep, 512), 513u);
}

// A message whose arguments nest `levels` lists deep; the message's own
// object is one level more.
std::string nested_message(std::size_t levels, const std::string& cmd = "x") {
  return R"({"cmd":")" + cmd + R"(","args":)" + std::string(levels, '[') +
         std::string(levels, ']') + "}";
}

TEST(BridgeMessage, RefusesAMessageNestedPastTheLimitBeforeReadingIt) {
  const auto at_limit = parse_bridge_message(nested_message(kJsonDepthLimit - 1));
  ASSERT_TRUE(at_limit) << at_limit.error().message;
  EXPECT_EQ(json_nesting_depth(at_limit->args.dump()), kJsonDepthLimit - 1);
  const std::string refusal = "the message is nested more than 512 levels deep";
  for (const std::size_t levels : {kJsonDepthLimit, std::size_t{200'000}}) {
    const auto read = parse_bridge_message(nested_message(levels));
    ASSERT_FALSE(read) << levels;
    EXPECT_EQ(read.error().message, refusal);
  }
  // Unclosed, and so not JSON at all: still refused for its depth, unread.
  const auto unclosed = parse_bridge_message(R"({"cmd":"x","args":)" + std::string(200'000, '{'));
  ASSERT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error().message, refusal);
}

TEST(BridgeMessage, AcceptsBracketsInATextAtAnyCount) {
  const std::string data(200'000, '[');
  const nlohmann::json message{{"cmd", "w"}, {"args", {{"data", data}}}};
  const auto read = parse_bridge_message(message.dump());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->args["data"], data);
}

// What a message comes to when it is read for routing and its arguments
// are read later: the name and the arguments, or the refusal.
std::string routed_then_read(const std::string& text, bool& left_unread) {
  auto routed = read_bridge_message(text);
  if (!routed) return "refused: " + routed.error().message;
  left_unread = std::holds_alternative<UnreadArguments>(routed->args);
  CommandCall call{routed->cmd, std::move(routed->args), "main", Responder{}};
  if (auto read = read_call_arguments(call); !read) return "refused: " + read.error().message;
  return call.name + " " + call_arguments(call).dump();
}

// The same message read whole at once.
std::string read_whole(const std::string& text) {
  auto whole = parse_bridge_message(text);
  if (!whole) return "refused: " + whole.error().message;
  return whole->cmd + " " + whole->args.dump();
}

struct RoutedCase {
  const char* name;
  std::string text;
  bool unread; // whether routing left the arguments for the command
};

class RoutedMessage : public testing::TestWithParam<RoutedCase> {};

// Reading the name first and the arguments later comes to what reading the
// whole message at once does, refusals included.
TEST_P(RoutedMessage, ComesToWhatReadingItWholeGives) {
  const auto& p = GetParam();
  bool unread = false;
  EXPECT_EQ(routed_then_read(p.text, unread), read_whole(p.text));
  EXPECT_EQ(unread, p.unread);
}

// A call whose long text goes after it: the path, the call, the text.
std::string text_apart(const std::string& path, const std::string& args,
                       const std::string& text = "line \"one\"\n\\ line\ntwo \xC3\xA9") {
  return "\n" + path + "\n" + R"({"cmd":"a","args":)" + args + "}\n" + text;
}

// The text goes into its place as it is, every byte kept.
TEST(RoutedMessage, ATextApartTakesItsPlaceAsItIs) {
  const std::string text = "{\"a\":\"\\n\"}\n\n\r\t\x01 \xF0\x9F\x98\x80";
  bool unread = false;
  const auto read = routed_then_read(
      text_apart(R"(["req","body"])", R"({"req":{"body":"","method":"POST"}})", text), unread);
  EXPECT_TRUE(unread);
  nlohmann::json args;
  args["req"]["body"] = text;
  args["req"]["method"] = "POST";
  EXPECT_EQ(read, "a " + args.dump());
}

std::string deep_args(std::size_t levels) {
  return R"({"cmd":"x","args":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, RoutedMessage,
    testing::Values(
        RoutedCase{"page_form", R"({"cmd":"verify_user","args":{"email":"a\"}b"}})", true},
        RoutedCase{"space_after_the_arguments", "{\"cmd\":\"a\",\"args\":{\"x\":1} \n}", true},
        RoutedCase{"arguments_not_an_object", R"({"cmd":"a","args":[1,"]"]})", true},
        RoutedCase{"members_after_the_arguments", R"({"cmd":"a","args":{"x":1},"more":[2]})", true},
        RoutedCase{"arguments_given_twice", R"({"cmd":"a","args":{"x":1},"args":{"y":2}})", true},
        RoutedCase{"arguments_not_json", R"({"cmd":"a","args":{"x":tru}})", true},
        RoutedCase{"arguments_not_utf8", "{\"cmd\":\"a\",\"args\":{\"x\":\"\xC3\"}}", true},
        RoutedCase{"arguments_empty", R"({"cmd":"a","args":})", true},
        RoutedCase{"text_after_the_message", R"({"cmd":"a","args":{}}})", true},
        RoutedCase{"deep_within_the_limit", deep_args(kJsonDepthLimit - 1), true},
        RoutedCase{"deep_past_the_limit", deep_args(kJsonDepthLimit), true},
        RoutedCase{"deep_and_unclosed", R"({"cmd":"x","args":)" + std::string(100'000, '{') + "}",
                   true},
        RoutedCase{"escaped_name", R"({"cmd":"a\u0062","args":{}})", false},
        RoutedCase{"name_beyond_ascii", "{\"cmd\":\"caf\xC3\xA9\",\"args\":{}}", false},
        RoutedCase{"empty_name", R"({"cmd":"","args":{}})", false},
        RoutedCase{"no_arguments", R"({"cmd":"a"})", false},
        RoutedCase{"arguments_first", R"({"args":{"x":1},"cmd":"a"})", false},
        RoutedCase{"name_not_a_text", R"({"cmd":1,"args":{}})", false},
        RoutedCase{"space_before_the_name", R"({ "cmd":"a","args":{}})", false},
        RoutedCase{"not_an_object", "[1]", false}, RoutedCase{"cut_short", R"({"cmd":"a)", false},
        RoutedCase{"text_apart", text_apart(R"(["req","body"])", R"({"req":{"body":"","n":1}})"),
                   true},
        RoutedCase{"text_apart_in_a_member_of_its_own", text_apart(R"(["t"])", R"({"t":""})"),
                   true},
        RoutedCase{"text_apart_where_no_member_is", text_apart(R"(["req","x"])", R"({"req":{}})"),
                   true},
        RoutedCase{"text_apart_in_place_of_a_text", text_apart(R"(["t"])", R"({"t":"a"})"), true},
        RoutedCase{"text_apart_in_place_of_a_list", text_apart(R"(["t"])", R"({"t":[]})"), true},
        RoutedCase{"text_apart_through_a_list", text_apart(R"(["t","0"])", R"({"t":[""]})"), true},
        RoutedCase{"text_apart_at_an_empty_path", text_apart("[]", R"({"t":""})"), true},
        RoutedCase{"text_apart_at_a_path_of_no_list", text_apart(R"("t")", R"({"t":""})"), true},
        RoutedCase{"text_apart_not_utf8", text_apart(R"(["t"])", R"({"t":""})", "a\xC3"), true},
        RoutedCase{"text_apart_with_no_end_of_the_call", "\n[\"t\"]\n{\"cmd\":\"a\",\"args\":{}}",
                   false},
        RoutedCase{"text_apart_with_no_end_of_the_path", "\n[\"t\"]", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The one message whose routing cannot agree with reading it whole: its name
// is given again after the arguments. It is refused rather than run as the
// command it was not routed to.
TEST(RoutedMessage, NamingAnotherCommandAfterTheArgumentsIsRefused) {
  bool unread = false;
  EXPECT_EQ(routed_then_read(R"({"cmd":"verify_user","args":{},"cmd":"a"})", unread),
            "refused: malformed bridge message");
  EXPECT_TRUE(unread);
  EXPECT_EQ(routed_then_read(R"({"cmd":"a","args":{"x":1},"cmd":"a"})", unread), R"(a {"x":1})");
}

// A call's arguments read one by one without reading them all first give the
// same values and refusals.
TEST(RoutedMessage, AnArgumentCanBeReadStraightFromTheText) {
  auto routed = read_bridge_message(R"({"cmd":"a","args":{"email":"a@b.c","n":5}})");
  ASSERT_TRUE(routed);
  const CommandCall call{routed->cmd, std::move(routed->args), "main", Responder{}};
  ASSERT_TRUE(std::holds_alternative<UnreadArguments>(call.payload));
  EXPECT_EQ(*read_string_argument(call, "email"), "a@b.c");
  EXPECT_EQ(read_string_argument(call, "n").error().message,
            "invalid args `n` for command `a`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(read_command_argument(call, "missing").error().message,
            "invalid args `missing` for command `a`: command a missing required key missing");
  auto broken = read_bridge_message(R"({"cmd":"a","args":{"email":nul}})");
  ASSERT_TRUE(broken);
  const CommandCall bad{broken->cmd, std::move(broken->args), "main", Responder{}};
  EXPECT_EQ(read_string_argument(bad, "email").error().message, "malformed bridge message");
}

// The pieces of a kept answer, taken in order.
std::string taken(LargeAnswers& answers, const PiecedAnswer& pieced) {
  std::string text;
  for (std::size_t i = 0; i < pieced.pieces; ++i) text += answers.take({pieced.answer, i}).value();
  return text;
}

LongTextAnswer answer_with(std::string text, std::string member = "body") {
  return {nlohmann::ordered_json{{"status", 200}, {"body", nullptr}, {"z", "\xC3\xA9"}},
          std::move(member), std::move(text)};
}

struct PassageCase {
  const char* name;
  LongTextAnswer answer;
  // The pieces' text, and the rest of the answer beside them when they are
  // the long text alone.
  std::string pieces;
  std::optional<std::string> rest;
};

class Passages : public testing::TestWithParam<PassageCase> {};

// Every answer here fills a piece of 8 bytes: one whose text does not go
// apart goes in pieces of its whole JSON text.
TEST_P(Passages, HandTheLongTextApartOnlyWhereItFillsAPieceAndIsUtf8) {
  const auto& c = GetParam();
  LargeAnswers answers(8);
  const auto passage = answers.pass(ready_answer(c.answer, 8));
  ASSERT_TRUE(std::holds_alternative<PiecedAnswer>(passage));
  const auto& pieced = std::get<PiecedAnswer>(passage);
  EXPECT_EQ(pieced.rest, c.rest);
  EXPECT_EQ(pieced.member, c.rest ? c.answer.member : "");
  EXPECT_EQ(pieced.bytes, c.pieces.size());
  EXPECT_EQ(taken(answers, pieced), c.pieces);
  EXPECT_EQ(answers.waiting(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    LongTexts, Passages,
    testing::Values(PassageCase{"short", answer_with("a\"b"),
                                R"({"status":200,"body":"a\"b","z":"é"})", std::nullopt},
                    PassageCase{"long", answer_with("0123456789\n"), "0123456789\n",
                                R"({"status":200,"body":null,"z":"é"})"},
                    PassageCase{"not_utf8", answer_with("01234567\xFF"),
                                "{\"status\":200,\"body\":\"01234567\xEF\xBF\xBD\",\"z\":\"é\"}",
                                std::nullopt},
                    PassageCase{"member_last", answer_with("0123456789", "text"), "0123456789",
                                R"({"status":200,"body":null,"z":"é","text":null})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Passages, GoWholeBelowAPieceAndKeptInPiecesFromOne) {
  LargeAnswers answers(8);
  const auto small = answers.pass(std::string("[1,2,3]"));
  EXPECT_EQ(std::get<WholeAnswer>(small).json_text, "[1,2,3]");
  const auto large = answers.pass(std::string(R"(["\u00e9é"])"));
  const auto& pieced = std::get<PiecedAnswer>(large);
  EXPECT_FALSE(pieced.rest);
  EXPECT_EQ(pieced.pieces, 2u);
  EXPECT_EQ(taken(answers, pieced), R"(["\u00e9é"])");
}

// Parts of long calls join in order, calls in parts at the same time stay
// apart, and a part of no open call, or not in the form, is refused.
TEST(CallParts, JoinInOrderAndKeepCallsApart) {
  CallParts parts;
  auto first = parts.add("0:0{\"cmd\":");
  auto second = parts.add("0:0[1,");
  ASSERT_TRUE(first && second);
  const auto a = std::get<std::uint64_t>(*first);
  const auto b = std::get<std::uint64_t>(*second);
  EXPECT_NE(a, b);
  EXPECT_EQ(std::get<std::uint64_t>(*parts.add(std::to_string(a) + ":0\"a\",")), a);
  EXPECT_EQ(std::get<std::string>(*parts.add(std::to_string(b) + ":1caf\xC3\xA9]")),
            "[1,caf\xC3\xA9]");
  EXPECT_EQ(std::get<std::string>(*parts.add(std::to_string(a) + ":1\"args\":{}}")),
            R"({"cmd":"a","args":{}})");
  EXPECT_EQ(parts.waiting(), 0u);
  // A call that was completed is closed.
  EXPECT_EQ(parts.add(std::to_string(a) + ":1x").error().message, "no such call in parts");
  for (const char* bad : {"", "1", ":1x", "x:1y", "-1:1x", "0:2x", "0:", "99999999999999999999:1x"})
    EXPECT_EQ(parts.add(bad).error().message, "malformed part of a call") << bad;
  EXPECT_EQ(parts.waiting(), 0u);
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The build embeds a text byte for byte, whatever a script may hold.
TEST(EmbeddedText, IsTheFileAsItIs) {
  const auto file = file_text(QUORVELL_FIXTURES_DIR "/embed/awkward.txt");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(embedded::kAwkwardText, file);
}

// The page is given the bridge's scripts as they are in their files, the
// files that the page's type check and tests read, each run with the
// protocol and, for the page's own, the joiner's text.
TEST(BridgeScripts, RunTheirFilesAsTheyAreWithWhatTheyAreGiven) {
  const auto dir = std::string(QUORVELL_PAGE_SCRIPTS_DIR "/");
  const auto protocol = file_text(dir + "bridge_protocol.json");
  const auto joiner = nlohmann::json(file_text(dir + "joiner_worker.js")).dump();
  const auto world = file_text(dir + "bridge_world.js");
  const auto page = file_text(dir + "bridge_page.js");
  ASSERT_FALSE(protocol.empty() || world.empty() || page.empty());
  EXPECT_EQ(bridge_world_script(),
            "(() => {\n" + world + "\nbridgeWorld(" + protocol + ");\n})();\n");
  EXPECT_EQ(bridge_page_script(),
            "(() => {\n" + page + "\nbridgePage(" + protocol + ", " + joiner + ");\n})();\n");
}

// The C++ side reads the same protocol the scripts are given.
TEST(BridgeProtocol, IsTheOneTheScriptsAreGiven) {
  const auto protocol =
      nlohmann::json::parse(file_text(QUORVELL_PAGE_SCRIPTS_DIR "/bridge_protocol.json"));
  EXPECT_EQ(protocol["world"], bridge_protocol::kWorld);
  EXPECT_EQ(protocol["callPart"]["last"], bridge_protocol::kCallPartLast);
  EXPECT_EQ(protocol["answerPieceBytes"], bridge_protocol::kAnswerPieceBytes);
  EXPECT_EQ(protocol["callPartUnits"], bridge_protocol::kCallPartUnits);
}

} // namespace
} // namespace quorvell
