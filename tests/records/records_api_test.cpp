// The records server's API through curl: the races it keeps with the time
// it played, and every refusal with its status and reason.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

#include "race/race_clock.h"
#include "records/verdict.h"
#include "records_server.h"
#include "replay/replay_format.h"

namespace zelk::testing {
namespace {

using replay::Replay;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  const std::string text = ReadFileText(path);
  return {text.begin(), text.end()};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement: the whole
// file is on disk before a caller hands its path to curl.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

// The game's data and two races the autopilot drove on track 1 (three and
// nine laps), made once for all the tests.
class Races {
 public:
  // Both races are driven on the first call and kept until the program exits. The tests share
  // these bytes, so a test that wants a changed race works on a decoded copy (see Named and
  // Edited).
  static Races& Get() {
    static Races races;
    return races;
  }
  // Serves as the working data of the headless runs and of each server under test, and holds the
  // directories the tests make for themselves.
  fs::path data;
  std::vector<uint8_t> three, nine;

 private:
  // The order matters: the game files and start.txt must be in place before Drive runs the game
  // there. Process id and random number keep test programs running at the same time out of each
  // other's directory.
  Races() {
    std::random_device rd;
    data = fs::temp_directory_path() / ("zelk-records-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(data);
    // Only tracks 1 to 3 are copied. The refusal of bana7.lev rests on that file being absent
    // here.
    for (const char* name : {"ZELKburn.bin", "gfx.bin", "bana1.lev", "bana2.lev", "bana3.lev"}) {
      fs::copy_file(GameDataDir() / name, data / name);
    }
    std::ofstream(data / "start.txt") << "150 down SPACE\n153 up SPACE\n";
    three = Drive(3);
    nine = Drive(9);
  }
  // The error_code overload is used because an exception leaving a destructor would end the
  // program.
  ~Races() {
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  // Runs the game headless and returns the replay it leaves. The frame limit grows with the laps:
  // 3 laps get 3 * 3000 + 2000 = 11000 frames, 9 laps get 29000.
  std::vector<uint8_t> Drive(int laps) {
    // Clears out the previous run's replay, since the loop below returns the first file it meets
    // and directory order is unspecified. A directory that does not exist yet is no error here.
    fs::remove_all(data / "replays");
    std::string output;
    const int code = RunHeadless("--autopilot --defaults --no-demo --seed 5 --input start.txt --laps " +
                                     std::to_string(laps) + " --frames " + std::to_string(laps * 3000 + 2000),
                                 data, &output);
    EXPECT_EQ(code, 0) << output;
    for (const auto& f : fs::directory_iterator(data / "replays")) return ReadBytes(f.path());
    ADD_FAILURE() << "the race left no replay";
    return {};
  }
};

// EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void. A failed
// decode is reported and the replay is still returned.
Replay Decode(const std::vector<uint8_t>& bytes) {
  replay::Decoded d = replay::DecodeReplay(bytes.data(), bytes.size());
  EXPECT_EQ(d.problem, replay::ReplayProblem::None) << d.detail;
  return d.replay;
}

// The race with a name of its own: another replay of the same race.
std::vector<uint8_t> Named(const std::vector<uint8_t>& bytes, const std::string& name) {
  // Only the name changes, so time, controls and checks stay those of the original race. Encoding
  // again gives a file that passes the checksum, and the server gets as far as judging the name.
  Replay rp = Decode(bytes);
  rp.cars[1].name = name;
  return replay::EncodeReplay(rp);
}

// Each test gets a directory, a database and a server of its own, so entries made by one test
// don't show up in the counts of another. The races alone are shared.
class RecordsApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Races::Get().data / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The server goes before the directory that its database was made for.
    server_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The database is remembered in a member so that a test can start a second server on the same
  // one.
  void Start(std::vector<std::string> args = {}) {
    database_ = TestDatabase(dir_);
    server_ = std::make_unique<RecordsServer>(Races::Get().data, database_, std::move(args));
    ASSERT_GT(server_->Port(), 0) << "the server did not start";
  }
  // The body goes through a numbered file because it is binary. --data-binary sends it unchanged,
  // where plain --data would drop newline bytes.
  HttpAnswer Post(const std::vector<uint8_t>& bytes) {
    const fs::path file = dir_ / ("post-" + std::to_string(posts_++) + ".zrp");
    WriteBytes(file, bytes);
    return Curl("-H 'Content-Type: application/octet-stream' --data-binary @'" + file.string() + "' " +
                server_->Url() + "/v1/replays");
  }
  // The quotes keep the shell from taking the & of a query as its own.
  HttpAnswer Get(const std::string& path) { return Curl("'" + server_->Url() + path + "'"); }
  // With exceptions off, a body that is not JSON gives a discarded value, for which is_object() is
  // false, so the test can report the body instead of ending in a throw.
  static nlohmann::json Json(const HttpAnswer& a) {
    return nlohmann::json::parse(a.body, nullptr, false);
  }

  fs::path dir_;
  std::string database_;
  std::unique_ptr<RecordsServer> server_;
  int posts_ = 0;
};

TEST_F(RecordsApiTest, KeepsARaceWithTheTimeItPlayedAndServesItBack) {
  Start();
  const Replay race = Decode(Races::Get().three);
  const HttpAnswer added = Post(Races::Get().three);
  ASSERT_EQ(added.status, 201) << added.body;
  const nlohmann::json entry = Json(added);
  EXPECT_EQ(entry["place"], 1);
  // The expected time comes from the replay itself, not from a constant, so the test holds when
  // the autopilot's race changes.
  EXPECT_EQ(entry["time"], race.cars[1].finishTime);
  EXPECT_EQ(entry["name"], "AUTOPILOT");
  EXPECT_EQ(entry["laps"], 3);
  EXPECT_EQ(entry["track"], 1);
  const std::string id = entry["replay"];

  // The same replay again is the same entry.
  const HttpAnswer again = Post(Races::Get().three);
  // 201 tells a new entry, 200 one that was already there.
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(Json(again)["replay"], id);
  EXPECT_EQ(Json(again)["new"], false);

  // The same race under another name is an entry of its own, after the first.
  // (Å in code page 437, the names' own.)
  const HttpAnswer second = Post(Named(Races::Get().three, "\x8fSA 2"));
  ASSERT_EQ(second.status, 201) << second.body;
  EXPECT_EQ(Json(second)["place"], 2);
  // The name went in with Å as the single byte 0x8F and comes back as UTF-8. Both entries have the
  // same time, so the one posted first keeps place 1.
  EXPECT_EQ(Json(second)["name"], "ÅSA 2");

  const HttpAnswer table = Get("/v1/records?track=1&laps=3&limit=10");
  ASSERT_EQ(table.status, 200) << table.body;
  const nlohmann::json records = Json(table)["records"];
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["place"], 1);
  EXPECT_EQ(records[0]["replay"], id);
  EXPECT_EQ(records[0]["time"], race.cars[1].finishTime);
  EXPECT_EQ(records[1]["name"], "ÅSA 2");
  EXPECT_EQ(Json(Get("/v1/records?track=1&laps=3&limit=1"))["records"].size(), 1u);
  EXPECT_EQ(Json(Get("/v1/records?track=1&laps=9"))["records"].size(), 0u);

  const HttpAnswer file = Get("/v1/replays/" + id);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(std::vector<uint8_t>(file.body.begin(), file.body.end()), Races::Get().three);
  // A well-formed id that was never kept gives 404, a malformed one 400.
  EXPECT_EQ(Get("/v1/replays/0123456789abcdef").status, 404);
  EXPECT_EQ(Get("/v1/replays/not-an-id").status, 400);
  EXPECT_EQ(Get("/v1/replays/..%2F..%2Fetc").status, 404);
  EXPECT_EQ(Get("/v1/health").status, 200);

  // What was kept is there after a restart.
  EXPECT_EQ(server_->Stop(), 0);
  // make_unique builds the new server before the assignment destroys the old object, so the old
  // one has to be stopped first.
  server_ = std::make_unique<RecordsServer>(Races::Get().data, database_, std::vector<std::string>{});
  EXPECT_EQ(Json(Get("/v1/records?track=1&laps=3"))["records"].size(), 2u);
}

// One bad submission and the answer it must get. The body is made by a function, so it is built
// only when its turn comes.
struct Refusal {
  const char* what;
  int status;
  const char* reason;  // a part of the reason
  std::function<std::vector<uint8_t>()> make;
};

std::vector<uint8_t> Edited(const std::vector<uint8_t>& bytes, const std::function<void(Replay&)>& edit) {
  Replay rp = Decode(bytes);
  edit(rp);
  return replay::EncodeReplay(rp);
}

TEST_F(RecordsApiTest, RefusesWhatIsNotARecordWithAReason) {
  // The raised rate keeps the fifteen posts below from being answered with 429 instead of their
  // own refusal.
  Start({"--rate", "100"});
  const std::vector<uint8_t>& three = Races::Get().three;
  const std::vector<Refusal> refusals = {
      {"damaged", 400, "is damaged (its checksum does not match)",
       [&] {
         std::vector<uint8_t> b = three;
         // Flips one bit and leaves the length alone, so the checksum is what fails.
         b[b.size() / 2] ^= 0x40;
         return b;
       }},
      {"not a replay", 400, "is not a replay", [] { return std::vector<uint8_t>(200, 'x'); }},
      {"cut short", 400, "is cut short", [&] { return std::vector<uint8_t>(three.begin(), three.begin() + 40); }},
      {"larger than 64 KB", 413, "larger than 64 KB",
       [] { return std::vector<uint8_t>(records::MAX_REPLAY_BYTES + 1, 0); }},
      {"another track file", 422, "does not hold the track file bana1.lev",
       [&] { return Edited(three, [](Replay& r) { r.trackCrc ^= 1; }); }},
      {"a track it does not hold", 422, "does not hold the track file bana7.lev",
       [&] { return Edited(three, [](Replay& r) { r.trackFile = "bana7.lev"; }); }},
      {"two players", 422, "two players",
       [&] {
         // The second player gets as many frames of default input as the first has, so the two
         // control lists agree in length.
         return Edited(three, [](Replay& r) {
           r.players = 2;
           r.controls[2].assign(r.controls[1].size(), race::CarInput{});
         });
       }},
      {"not finished", 422, "did not finish",
       [&] {
         return Edited(three, [](Replay& r) {
           r.cars[1].finished = false;
           r.cars[1].finishTime = 0;
         });
       }},
      {"a name typed in small letters", 422, "not a hiscore name",
       [&] { return Named(three, "zelk"); }},
      {"an empty name", 422, "not a hiscore name", [&] { return Named(three, ""); }},
      {"a name longer than the entry takes", 422, "not a hiscore name",
       [&] { return Named(three, std::string(23, 'Z')); }},
      {"a tampered time", 422, "time does not match",
       [&] { return Edited(three, [](Replay& r) { r.cars[1].finishTime -= 100; }); }},
      {"tampered controls", 422, "stopped matching",
       [&] {
         // Forty frames, 300 to 339, lose their input. The car then drives differently from the
         // recorded checks.
         return Edited(three, [](Replay& r) {
           for (uint32_t f = 300; f < 340; ++f) r.controls[1][f] = race::CarInput{};
         });
       }},
      {"frames past the race's end", 422, "past the end of its race",
       [&] {
         // The last check moves along to the new end, so the file still decodes and the refusal
         // comes from playing the race, with 422 rather than 400.
         return Edited(three, [](Replay& r) {
           r.controls[1].resize(r.controls[1].size() + 20);
           r.checks.back().frame = r.Frames();
         });
       }},
      {"longer than a race may be", 400, "is damaged",
       [&] {
         return Edited(three, [](Replay& r) {
           r.controls[1].resize(race::MAX_RACE_FRAMES + 1);
           // The checks are rebuilt for the new length: one each 70 frames and one at the end. The
           // loop stops short of the end, so a length of 140 would give 70 and 140, not 140 twice.
           r.checks.clear();
           for (uint32_t f = 70; f < r.Frames(); f += 70) r.checks.push_back({f, 0});
           r.checks.push_back({r.Frames(), 0});
         });
       }},
  };
  for (const Refusal& r : refusals) {
    const HttpAnswer a = Post(r.make());
    EXPECT_EQ(a.status, r.status) << r.what << ": " << a.body;
    const nlohmann::json j = Json(a);
    // Must be an ASSERT: looking up a missing key in a const json object is undefined.
    ASSERT_TRUE(j.is_object() && j.contains("error")) << r.what << ": " << a.body;
    EXPECT_NE(j["error"].get<std::string>().find(r.reason), std::string::npos) << r.what << ": " << a.body;
    // The first newline is also the last byte, so the body is one line with its end.
    EXPECT_EQ(a.body.find('\n'), a.body.size() - 1) << r.what << ": one line";
  }
  // None of them made an entry.
  EXPECT_EQ(Json(Get("/v1/records?track=1&laps=3"))["records"].size(), 0u);
}

TEST_F(RecordsApiTest, RefusesAQueryItCannotAnswer) {
  Start();
  // The first query is good; the other records queries each break one thing: a parameter missing,
  // out of range, given twice, unknown, or not a plain number.
  const std::pair<const char*, int> queries[] = {
      {"/v1/records?track=1&laps=3", 200},        {"/v1/records?track=1", 400},
      {"/v1/records?track=4&laps=3", 400},        {"/v1/records?track=1&laps=4", 400},
      {"/v1/records?track=1&laps=3&limit=101", 400}, {"/v1/records?track=1&laps=3&limit=0", 400},
      {"/v1/records?track=1&laps=3&track=2", 400}, {"/v1/records?track=1&laps=3&order=name", 400},
      {"/v1/records?track=-1&laps=3", 400},       {"/v1/records?track=1&laps=3&limit=1e2", 400},
      {"/v1/nothing", 404},
  };
  for (const auto& [path, status] : queries) {
    const HttpAnswer a = Get(path);
    EXPECT_EQ(a.status, status) << path << ": " << a.body;
    EXPECT_TRUE(Json(a).is_object()) << path << ": " << a.body;
  }
  // Headers past 8 KB are refused before any handler sees them.
  const HttpAnswer big = Curl("-H 'X-Big: " + std::string(9000, 'a') + "' '" + server_->Url() + "/v1/health'");
  EXPECT_GE(big.status, 400);
  EXPECT_NE(big.status, 200);
}

TEST_F(RecordsApiTest, LimitsSubmissionsFromOneAddress) {
  Start({"--rate", "3"});
  // The names have to differ, since the same replay again would answer 200. These three use up the
  // rate and the fourth post meets the limit.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Post(Named(Races::Get().three, "RACER " + std::to_string(i))).status, 201);
  const HttpAnswer a = Post(Named(Races::Get().three, "RACER 3"));
  EXPECT_EQ(a.status, 429) << a.body;
  EXPECT_NE(a.headers.find("Retry-After: 60"), std::string::npos) << a.headers;
  // Reading is not limited.
  EXPECT_EQ(Get("/v1/records?track=1&laps=3").status, 200);
}

TEST_F(RecordsApiTest, RefusesWhatTheVerifiersCannotTakeWhenTheQueueIsFull) {
  Start({"--verifiers", "1", "--queue", "0", "--rate", "100"});
  // Eight different races at once: one is played, the others find no room.
  std::string args = "--parallel --parallel-immediate --parallel-max 8";
  // --next starts a fresh set of options for each transfer, which is why header, output and format
  // are repeated. Bodies are thrown away and only the status codes reach the pipe.
  for (int i = 0; i < 8; ++i) {
    const fs::path file = dir_ / ("nine-" + std::to_string(i) + ".zrp");
    WriteBytes(file, Named(Races::Get().nine, "RACER " + std::to_string(i)));
    args += std::string(i ? " --next" : "") + " -H 'Content-Type: application/octet-stream' --data-binary @'" +
            file.string() + "' -o /dev/null -w ' %{http_code}\\n' " + server_->Url() + "/v1/replays";
  }
  std::string output;
  if (FILE* pipe = popen(("curl -s " + args).c_str(), "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  // Parallel transfers finish in no fixed order, so the test asks only that both codes occur, not
  // how often or where.
  EXPECT_NE(output.find("201"), std::string::npos) << output;
  EXPECT_NE(output.find("503"), std::string::npos) << output;
}

TEST_F(RecordsApiTest, AnswersThePagesOfTheOriginsItAllows) {
  Start({"--allow-origin", "https://zelk.example"});
  const HttpAnswer allowed =
      Curl("-H 'Origin: https://zelk.example' '" + server_->Url() + "/v1/records?track=1&laps=3'");
  EXPECT_NE(allowed.headers.find("Access-Control-Allow-Origin: https://zelk.example"), std::string::npos)
      << allowed.headers;
  const HttpAnswer preflight = Curl("-X OPTIONS -H 'Origin: https://zelk.example' -H "
                                    "'Access-Control-Request-Method: POST' '" + server_->Url() + "/v1/replays'");
  // The preflight is what a browser sends before a cross-origin POST of this content type; it is
  // answered without a body.
  EXPECT_EQ(preflight.status, 204);
  EXPECT_NE(preflight.headers.find("Access-Control-Allow-Methods: GET, POST"), std::string::npos);
  const HttpAnswer other = Curl("-H 'Origin: https://other.example' '" + server_->Url() + "/v1/health'");
  // An origin not on the list gets no allowing header, and it is the browser that then withholds
  // the answer from the page.
  EXPECT_EQ(other.headers.find("Access-Control-Allow-Origin"), std::string::npos) << other.headers;
}

}  // namespace
}  // namespace zelk::testing
