#include "config/config.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "config/config_lookup.h"
#include "support/fake_platform.h"
#include "support/scoped_env.h"

namespace portavel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGuidA = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
constexpr const char* kGuidB = "{11111111-2222-3333-4444-555555555555}";

class ConfigTest : public ::testing::Test {
 protected:
  // Writes `content` to `name` under the scratch directory; returns the path.
  std::string WriteFile(const std::string& name, const std::string& content) {
    fs::path path = fs::path(platform_.TempDirectory()) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  std::string ErrorOf(const std::string& path) {
    try {
      ReadConfigFile(path);
    } catch (const ConfigError& error) {
      return error.what();
    }
    return "(no error)";
  }

  FakePlatform platform_;
};

TEST_F(ConfigTest, ReadsEveryKey) {
  std::string path = WriteFile("portavel.toml", R"(
[database]
userdata  = "/srv/portavel/UserData.sqlite"
localdata = "/srv/portavel/LocalData.sqlite"

[installation]
known          = ["{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", "{11111111-2222-3333-4444-555555555555}",
                  "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"]
reduced_portal = "{11111111-2222-3333-4444-555555555555}"
echeck         = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"
invoice_detail = ""
payment_url    = ["{11111111-2222-3333-4444-555555555555}", "{11111111-2222-3333-4444-555555555555}",
                  "{11111111-2222-3333-4444-555555555555}", "{11111111-2222-3333-4444-555555555555}",
                  "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"]
)");
  Config config = ReadConfigFile(path);
  Guid a = *Guid::Parse(kGuidA);
  Guid b = *Guid::Parse(kGuidB);

  EXPECT_EQ(config.database.userdata, "/srv/portavel/UserData.sqlite");
  EXPECT_EQ(config.database.localdata, "/srv/portavel/LocalData.sqlite");
  const InstallationConfig& installation = config.installation;
  EXPECT_EQ(installation.known_installations, (std::vector<Guid>{a, b, a}));
  EXPECT_EQ(installation.reduced_portal_installation_id, b);
  EXPECT_EQ(installation.echeck_installation_id, a);
  EXPECT_EQ(installation.invoice_detail_installation_id, std::nullopt) << "empty is absent";
  EXPECT_EQ(installation.trace_installation_id, std::nullopt);
  EXPECT_EQ(installation.payment_url_installation_ids, (std::vector<Guid>{b, b, b, b, a}));
}

TEST_F(ConfigTest, InstallationSectionIsOptional) {
  Config config = ReadConfigFile(WriteFile(
      "portavel.toml", "[database]\nuserdata = \"/u.sqlite\"\nlocaldata = \"/l.sqlite\"\n"));
  EXPECT_TRUE(config.installation.known_installations.empty());
  EXPECT_FALSE(config.installation.echeck_installation_id.has_value());
  EXPECT_TRUE(config.installation.payment_url_installation_ids.empty());
}

TEST_F(ConfigTest, MailSectionGivesTheManagersAddress) {
  const std::string db = "[database]\nuserdata = \"/u\"\nlocaldata = \"/l\"\n";
  EXPECT_EQ(ReadConfigFile(WriteFile("a.toml", db)).mail.echeck_manager_address, std::nullopt);
  EXPECT_EQ(ReadConfigFile(WriteFile("b.toml", db + "[mail]\necheck_manager_address = \"\"\n"))
                .mail.echeck_manager_address,
            std::nullopt);
  EXPECT_EQ(ReadConfigFile(WriteFile("c.toml", db + "[mail]\necheck_manager_address = "
                                                    "\"manager@example.com\"\n"))
                .mail.echeck_manager_address,
            "manager@example.com");
  for (const char* bad : {"manager", "@example.com", "a b@example.com", "a@b\\r\\nBcc: c@d"}) {
    std::string path =
        WriteFile("bad.toml", db + "[mail]\necheck_manager_address = \"" + bad + "\"\n");
    EXPECT_EQ(ErrorOf(path), path + ": mail.echeck_manager_address: not an e-mail address") << bad;
  }
}

TEST_F(ConfigTest, GatewaysAndPaymentsSections) {
  const std::string db = "[database]\nuserdata = \"/u\"\nlocaldata = \"/l\"\n";
  Config defaults = ReadConfigFile(WriteFile("defaults.toml", db));
  EXPECT_TRUE(defaults.gateways.form_post_urls.empty());
  EXPECT_EQ(defaults.gateways.jetpay_url, "");
  EXPECT_EQ(defaults.gateways.jetpay_test_url, "");
  EXPECT_EQ(defaults.gateways.authorize_net_url, "https://api.authorize.net/");
  EXPECT_EQ(defaults.gateways.authorize_net_sandbox_url, "https://apitest.authorize.net/");
  EXPECT_EQ(defaults.gateways.ca_file, std::nullopt);
  EXPECT_TRUE(defaults.gateways.verify_peer);
  EXPECT_EQ(defaults.gateways.timeout_seconds, 60);
  EXPECT_EQ(defaults.payments.echeck_url, "");
  EXPECT_EQ(defaults.payments.site_seal_url, "");

  Config config = ReadConfigFile(WriteFile("etc/portavel.toml", db + R"(
[gateways]
form_post_urls = ["https://gw0.example/", "", "HTTPS://127.0.0.1:8443/pay/"]
jetpay_url = "https://jetpay.example/jetpay"
jetpay_test_url = "https://test.jetpay.example/jetpay?x=1"
authorize_net_url = ""
authorize_net_sandbox_url = "https://127.0.0.1:9443/"
ca_file = "certs/gateway-ca.pem"
verify_peer = false
timeout_seconds = 5
[payments]
echeck_url = "https://checkout.example/pay?m=42"
site_seal_url = "https://seal.example/getSeal?sealID=abc"
)"));
  const GatewayConfig& gateways = config.gateways;
  EXPECT_EQ(gateways.form_post_urls,
            (std::vector<std::string>{"https://gw0.example/", "", "HTTPS://127.0.0.1:8443/pay/"}));
  EXPECT_EQ(gateways.jetpay_url, "https://jetpay.example/jetpay");
  EXPECT_EQ(gateways.jetpay_test_url, "https://test.jetpay.example/jetpay?x=1");
  EXPECT_EQ(gateways.authorize_net_url, "") << "empty: not configured, no default";
  EXPECT_EQ(gateways.authorize_net_sandbox_url, "https://127.0.0.1:9443/");
  EXPECT_EQ(gateways.ca_file,
            (fs::path(platform_.TempDirectory()) / "etc/certs/gateway-ca.pem").string());
  EXPECT_FALSE(gateways.verify_peer);
  EXPECT_EQ(gateways.timeout_seconds, 5);
  EXPECT_EQ(config.payments.echeck_url, "https://checkout.example/pay?m=42");
  EXPECT_EQ(config.payments.site_seal_url, "https://seal.example/getSeal?sealID=abc");

  struct Case {
    std::string content;
    std::string message;
  } cases[] = {
      {"[gateways]\nform_post_urls = \"https://a/\"\n",
       "gateways.form_post_urls: must be a list of strings (found string)"},
      {"[gateways]\nform_post_urls = [\"https://a/\", \"https://b/\", \"https://c/\", \"\"]\n",
       "gateways.form_post_urls: at most 3 entries"},
      {"[gateways]\nform_post_urls = [\"https://a/\", 1]\n",
       "gateways.form_post_urls[1]: must be a string (found integer)"},
      {"[gateways]\nform_post_urls = [\"https://a/\", \"http://b/\"]\n",
       "gateways.form_post_urls[1]: must be an https:// address"},
      {"[gateways]\nform_post_urls = [\"https://a/ws\"]\n",
       "gateways.form_post_urls[0]: must end in \"/\" (it is a base address)"},
      {"[gateways]\nform_post_urls = [\"https:///\"]\n",
       "gateways.form_post_urls[0]: has no host name"},
      {"[gateways]\njetpay_url = \"jetpay.example\"\n",
       "gateways.jetpay_url: must be an https:// address"},
      {"[gateways]\njetpay_test_url = \"https://\"\n",
       "gateways.jetpay_test_url: has no host name"},
      {"[gateways]\nauthorize_net_url = \"https://api.example/xml\"\n",
       "gateways.authorize_net_url: must end in \"/\" (it is a base address)"},
      {"[gateways]\nauthorize_net_sandbox_url = \"https://a.example/?x=/\"\n",
       "gateways.authorize_net_sandbox_url: must not have a query or fragment"},
      {"[gateways]\njetpay_url = \"https://a.example/x y\"\n",
       "gateways.jetpay_url: must not hold blanks or control characters"},
      {"[gateways]\nverify_peer = \"no\"\n",
       "gateways.verify_peer: must be true or false (found string)"},
      {"[gateways]\ntimeout_seconds = 0\n", "gateways.timeout_seconds: must be from 1 to 600"},
      {"[gateways]\ntimeout = 5\n", "gateways.timeout: unknown key"},
      {"[payments]\necheck_url = \"http://checkout.example/\"\n",
       "payments.echeck_url: must be an https:// address"},
      {"[payments]\nsite_seal = \"https://seal.example/\"\n", "payments.site_seal: unknown key"},
  };
  for (const Case& c : cases) {
    std::string path = WriteFile("bad.toml", db + c.content);
    std::string expected = path + ": " + c.message;
    EXPECT_EQ(ErrorOf(path).substr(0, expected.size()), expected) << c.content;
  }
}

// The guards of a card charge: money is read exactly, never through a float.
TEST_F(ConfigTest, PaymentGuardsAndTheJournal) {
  const std::string db = "[database]\nuserdata = \"/srv/store/u.sqlite\"\nlocaldata = \"/l\"\n";
  Config defaults = ReadConfigFile(WriteFile("guards-defaults.toml", db));
  EXPECT_EQ(defaults.payments.journal, "/srv/store/payments-journal.log");
  EXPECT_EQ(defaults.payments.duplicate_window_seconds, 120);
  EXPECT_EQ(defaults.payments.max_amount, *Money::Parse("99999.99"));
  EXPECT_EQ(defaults.database.busy_timeout_ms, 30000);

  Config set =
      ReadConfigFile(WriteFile("etc/guards.toml",
                               "[database]\nuserdata = \"/u\"\nlocaldata = \"/l\"\n"
                               "busy_timeout_seconds = 5\n[payments]\njournal = \"j.log\"\n"
                               "duplicate_window_seconds = 0\nmax_amount = \"2500.50\"\n"));
  EXPECT_EQ(set.payments.journal, (fs::path(platform_.TempDirectory()) / "etc/j.log").string());
  EXPECT_EQ(set.payments.duplicate_window_seconds, 0);
  EXPECT_EQ(set.payments.max_amount, *Money::Parse("2500.50"));
  EXPECT_EQ(set.database.busy_timeout_ms, 5000);
  EXPECT_EQ(ReadConfigFile(WriteFile("whole.toml", db + "[payments]\nmax_amount = 300\n"))
                .payments.max_amount,
            Money::FromWhole(300));

  for (const char* bad : {"max_amount = 99.999", "max_amount = \"10.005\"", "max_amount = \"0\"",
                          "max_amount = \"lots\"", "max_amount = \"100000000\""}) {
    EXPECT_NE(ErrorOf(WriteFile("bad-amount.toml", db + "[payments]\n" + bad + "\n"))
                  .find("payments.max_amount: must be an amount in whole cents"),
              std::string::npos)
        << bad;
  }
  EXPECT_NE(
      ErrorOf(WriteFile("bad-window.toml", db + "[payments]\nduplicate_window_seconds = -1\n"))
          .find("payments.duplicate_window_seconds: must be from 0 to 86400"),
      std::string::npos);
}

// A key of the engine not chosen is refused rather than ignored, and the
// journal, which SQLite keeps beside its file, must be named for
// PostgreSQL.
TEST_F(ConfigTest, DatabaseEngineChoosesItsOwnKeys) {
  const std::string sqlite = "[database]\nuserdata = \"/u\"\nlocaldata = \"/l\"\n";
  const Config defaults = ReadConfigFile(WriteFile("engine.toml", sqlite));
  EXPECT_EQ(defaults.database.engine, StoreEngine::kSqlite);
  EXPECT_EQ(defaults.database.postgresql, "");

  // The connection string goes to libpq as written, in UTF-8.
  const Config postgresql = ReadConfigFile(WriteFile(
      "engine.toml",
      "[database]\nengine = \"postgresql\"\n"
      "postgresql = \"host=db.example dbname=portavel application_name='Portavel caf\u00e9'\"\n"
      "busy_timeout_seconds = 5\n[payments]\njournal = \"/var/log/portavel/journal.log\"\n"));
  EXPECT_EQ(postgresql.database.engine, StoreEngine::kPostgresql);
  EXPECT_EQ(postgresql.database.postgresql,
            "host=db.example dbname=portavel application_name='Portavel caf\xc3\xa9'");
  EXPECT_EQ(postgresql.database.userdata, "");
  EXPECT_EQ(postgresql.database.localdata, "");
  EXPECT_EQ(postgresql.database.busy_timeout_ms, 5000);
  EXPECT_EQ(postgresql.payments.journal, "/var/log/portavel/journal.log");

  const std::string pg = "[database]\nengine = \"postgresql\"\n";
  const std::string conninfo = "postgresql = \"host=db.example dbname=portavel\"\n";
  const std::string journal = "[payments]\njournal = \"/j.log\"\n";
  const std::string password_advice =
      "; keep it in a libpq password file (~/.pgpass, PGPASSFILE or passfile=) or a service file "
      "(PGSERVICEFILE or service=)";
  const std::string no_engine = "database.engine: must be \"sqlite\" or \"postgresql\"";
  const std::string sqlite_only = "a SQLite file, not used with engine \"postgresql\"; remove it";
  struct Case {
    std::string content;
    std::string message;  // after "<file>: "; empty: accepted
  } cases[] = {
      {"[database]\nengine = \"sqlite\"\nuserdata = \"/u\"\nlocaldata = \"/l\"\n", ""},
      {sqlite + "postgresql = \"\"\n", ""},
      {pg + "userdata = \"\"\n" + conninfo + journal, ""},
      {"[database]\nengine = \"postgres\"\n", no_engine},
      {"[database]\nengine = \"SQLite\"\n", no_engine},
      {"[database]\nengine = \"\"\n", no_engine},
      {"[database]\nengine = 1\n", "database.engine: must be a string (found integer)"},
      {sqlite + conninfo,
       "database.postgresql: not used with engine \"sqlite\" (the default); remove it, or set "
       "engine = \"postgresql\""},
      {"[database]\nengine = \"sqlite\"\n" + conninfo,
       "database.postgresql: not used with engine \"sqlite\" (the default); remove it, or set "
       "engine = \"postgresql\""},
      {pg + journal,
       "database.postgresql: required with engine \"postgresql\" (a libpq connection string), "
       "but missing or empty"},
      {pg + "postgresql = \"\"\n" + journal,
       "database.postgresql: required with engine \"postgresql\" (a libpq connection string), "
       "but missing or empty"},
      {pg + "postgresql = 5\n", "database.postgresql: must be a string (found integer)"},
      {pg + "userdata = \"/u\"\n" + conninfo + journal, "database.userdata: " + sqlite_only},
      {pg + "localdata = \"/l\"\n" + conninfo + journal, "database.localdata: " + sqlite_only},
      {pg + "postgresql = \"host=db.example password='it is me'\"\n" + journal,
       "database.postgresql: must not hold a password (password=)" + password_advice},
      {pg + "postgresql = \"postgresql://portavel:secret@db.example/portavel\"\n" + journal,
       "database.postgresql: must not hold a password (user:password@)" + password_advice},
      {pg + "postgresql = \"host=db.example dbname='portavel\"\n" + journal,
       "database.postgresql: not a libpq connection string: a quoted value has no closing '"},
      {pg + conninfo,
       "payments.journal: required with database.engine \"postgresql\", which has no UserData "
       "folder to keep it in"},
      {pg + conninfo + "[payments]\njournal = \"\"\n",
       "payments.journal: required with database.engine \"postgresql\", which has no UserData "
       "folder to keep it in"},
      {pg + conninfo + "password = \"x\"\n" + journal, "database.password: unknown key"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile("engine.toml", c.content);
    const std::string expected = c.message.empty() ? "(no error)" : path + ": " + c.message;
    EXPECT_EQ(ErrorOf(path), expected) << c.content;
  }
}

TEST_F(ConfigTest, DeliverySectionNamesTheTruckSystemsAddresses) {
  const std::string db = "[database]\nuserdata = \"/u\"\nlocaldata = \"/l\"\n";
  auto texts = [](const std::vector<AddressRange>& ranges) {
    std::vector<std::string> list;
    for (const AddressRange& range : ranges) list.push_back(range.text());
    return list;
  };
  EXPECT_EQ(texts(ReadConfigFile(WriteFile("defaults.toml", db)).delivery.allowed_clients),
            (std::vector<std::string>{"127.0.0.1", "::1"}));
  EXPECT_EQ(texts(ReadConfigFile(WriteFile("delivery.toml",
                                           db + "[delivery]\nallowed_clients = [\"10.8.0.0/16\", "
                                                "\"2001:db8::7\"]\n"))
                      .delivery.allowed_clients),
            (std::vector<std::string>{"10.8.0.0/16", "2001:db8::7"}));
  EXPECT_TRUE(ReadConfigFile(WriteFile("nobody.toml", db + "[delivery]\nallowed_clients = []\n"))
                  .delivery.allowed_clients.empty())
      << "an empty list lets nobody in";

  struct Case {
    std::string content;
    std::string message;
  } cases[] = {
      {"[delivery]\nallowed_clients = \"127.0.0.1\"\n",
       "delivery.allowed_clients: must be a list of strings (found string)"},
      {"[delivery]\nallowed_clients = [\"127.0.0.1\", \"truck.example\"]\n",
       "delivery.allowed_clients[1]: not an IP address or CIDR range"},
      {"[delivery]\nallowed_clients = [\"10.0.0.0/40\"]\n",
       "delivery.allowed_clients[0]: not an IP address or CIDR range"},
      {"[delivery]\nallowed = []\n", "delivery.allowed: unknown key"},
  };
  for (const Case& c : cases) {
    std::string path = WriteFile("bad.toml", db + c.content);
    std::string expected = path + ": " + c.message;
    EXPECT_EQ(ErrorOf(path).substr(0, expected.size()), expected) << c.content;
  }
}

TEST_F(ConfigTest, SessionSectionWantsAStrongSecretAndLimitsTheSessionsAge) {
  const std::string db = "[database]\nuserdata = \"/u\"\nlocaldata = \"/l\"\n";
  Config defaults = ReadConfigFile(
      WriteFile("session.toml", db + "[session]\nsecret = \"0123456789abcdef0123456789abcdef\"\n"));
  EXPECT_EQ(defaults.session.secret, "0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(defaults.session.signed_cookies);
  EXPECT_EQ(defaults.session.max_age_minutes, 480);
  Config set = ReadConfigFile(WriteFile("session.toml", db + "[session]\nmax_age_minutes = 30\n"));
  EXPECT_EQ(set.session.max_age_minutes, 30);

  const std::string few_characters =
      "must hold at least 16 different characters (portavel-db new-secret makes one)";
  struct Case {
    std::string session;
    std::string message;  // empty: accepted
  } cases[] = {
      {"secret = \"" + std::string(32, ' ') + "\"", "session.secret: " + few_characters},
      {"secret = \"" + std::string(64, 'a') + "\"", "session.secret: " + few_characters},
      // Long enough, but only 15 different characters.
      {"secret = \"0123456789abcde0123456789abcde00\"", "session.secret: " + few_characters},
      {"secret = \"0123456789abcdef0123456789abcde\"",
       "session.secret: must be at least 32 characters long"},
      {"secret = \"0123456789abcdef0123456789abcdef\"", ""},
      {"max_age_minutes = 0", "session.max_age_minutes: must be from 1 to 525600"},
      {"max_age_minutes = 525601", "session.max_age_minutes: must be from 1 to 525600"},
      {"max_age_minutes = \"480\"", "session.max_age_minutes: must be an integer"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile("session.toml", db + "[session]\n" + c.session + "\n");
    const std::string expected = c.message.empty() ? "(no error)" : path + ": " + c.message;
    EXPECT_EQ(ErrorOf(path).substr(0, expected.size()), expected) << c.session;
  }
}

TEST_F(ConfigTest, LoginSectionSetsTheLockoutAndZeroTurnsALimitOff) {
  const std::string db = "[database]\nuserdata = \"/u\"\nlocaldata = \"/l\"\n";
  const LoginConfig defaults = ReadConfigFile(WriteFile("login.toml", db)).login;
  EXPECT_EQ(defaults.max_failures, 10);
  EXPECT_EQ(defaults.max_failures_per_address, 50);
  EXPECT_EQ(defaults.window_minutes, 15);
  const LoginConfig set =
      ReadConfigFile(WriteFile("login.toml", db + "[login]\nmax_failures = 0\n"
                                                  "max_failures_per_address = 100000\n"
                                                  "window_minutes = 1440\n"))
          .login;
  EXPECT_EQ(set.max_failures, 0);
  EXPECT_EQ(set.max_failures_per_address, 100000);
  EXPECT_EQ(set.window_minutes, 1440);

  struct Case {
    std::string login;
    std::string message;
  } cases[] = {
      {"max_failures = -1", "login.max_failures: must be from 0 to 100000"},
      {"max_failures = \"10\"", "login.max_failures: must be an integer"},
      {"max_failures_per_address = 100001",
       "login.max_failures_per_address: must be from 0 to 100000"},
      {"window_minutes = 0", "login.window_minutes: must be from 1 to 1440"},
      {"window_minutes = 2.5", "login.window_minutes: must be an integer"},
      {"max_attempts = 5", "login.max_attempts: unknown key"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile("login.toml", db + "[login]\n" + c.login + "\n");
    const std::string expected = path + ": " + c.message;
    EXPECT_EQ(ErrorOf(path).substr(0, expected.size()), expected) << c.login;
  }
}

TEST_F(ConfigTest, RelativePathsStartAtTheFilesFolder) {
  std::string path = WriteFile("etc/portavel.toml",
                               "[database]\n"
                               "userdata = \"data/UserData.sqlite\"\n"
                               "localdata = \"../shared/./LocalData.sqlite\"\n");
  Config config = ReadConfigFile(path);
  fs::path scratch = platform_.TempDirectory();
  EXPECT_EQ(config.database.userdata, (scratch / "etc/data/UserData.sqlite").string());
  EXPECT_EQ(config.database.localdata, (scratch / "shared/LocalData.sqlite").string());
}

TEST_F(ConfigTest, RelativeConfigPathStillGivesAbsoluteDatabasePaths) {
  WriteFile("portavel.toml", "[database]\nuserdata = \"U.sqlite\"\nlocaldata = \"L.sqlite\"\n");
  fs::path before = fs::current_path();
  fs::current_path(platform_.TempDirectory());
  Config config = ReadConfigFile("portavel.toml");
  fs::current_path(before);
  EXPECT_EQ(config.database.userdata,
            (fs::path(platform_.TempDirectory()) / "U.sqlite").lexically_normal().string());
}

TEST_F(ConfigTest, BadFilesNameFileAndKey) {
  const std::string db = "[database]\nuserdata = \"/u\"\nlocaldata = \"/l\"\n";
  struct Case {
    std::string content;
    std::string message;  // after "<file>: "; a prefix for toml++'s own texts
  } cases[] = {
      {"[database\nuserdata = 1\n", "line 1, column 10: "},
      {db + "[installation]\necheck = \"{1234}\"\n",
       "installation.echeck: not a GUID in registry form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"},
      {db + "[installation]\ntrace = \"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"\n",
       "installation.trace: not a GUID in registry form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"},
      {db + "[installation]\ninvoice_detail = \"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FG}\"\n",
       "installation.invoice_detail: not a GUID in registry form"},
      {db + "[installation]\nreduced_portal = \"{00000000-0000-0000-0000-000000000000}\"\n",
       "installation.reduced_portal: must not be the null GUID"},
      {db + "[installation]\necheck = 7\n",
       "installation.echeck: must be a string (found integer)"},
      {db + "[installation]\nknown = \"" + kGuidA + "\"\n",
       "installation.known: must be a list of GUID strings (found string)"},
      {db + "[installation]\nknown = [\"" + kGuidA + "\", \"\"]\n",
       "installation.known[1]: not a GUID in registry form"},
      {db + "[installation]\nknown = [\"" + kGuidA + "\", 3]\n",
       "installation.known[1]: must be a string (found integer)"},
      {db + "[installation]\npayment_url = [\"" + kGuidA + "\",\"" + kGuidA + "\",\"" + kGuidA +
           "\",\"" + kGuidA + "\",\"" + kGuidA + "\",\"" + kGuidA + "\"]\n",
       "installation.payment_url: at most 5 entries"},
      {db + "[installation]\necheck_id = \"\"\n", "installation.echeck_id: unknown key"},
      {"[database]\nlocaldata = \"/l\"\n", "database.userdata: required, but missing or empty"},
      {"[database]\nuserdata = \"/u\"\nlocaldata = \"\"\n",
       "database.localdata: required, but missing or empty"},
      {"", "database.userdata: required, but missing or empty"},
      {"[database]\nuserdata = 5\nlocaldata = \"/l\"\n",
       "database.userdata: must be a string (found integer)"},
      {db + "userdata_path = \"/x\"\n", "database.userdata_path: unknown key"},
      {db + "[database.extra]\nx = 1\n", "database.extra: unknown key"},
      {"database = \"/u\"\n", "database: must be a section (found string)"},
      {db + "[databse]\n", "databse: unknown section"},
      {"userdata = \"/u\"\n" + db, "userdata: unknown key"},
  };
  for (const Case& c : cases) {
    std::string path = WriteFile("bad.toml", c.content);
    std::string expected = path + ": " + c.message;
    EXPECT_EQ(ErrorOf(path).substr(0, expected.size()), expected) << c.content;
  }
}

TEST_F(ConfigTest, UnreadableFileNamesTheFile) {
  std::string missing = platform_.TempDirectory() + "nowhere/portavel.toml";
  EXPECT_EQ(ErrorOf(missing), missing + ": cannot open: No such file or directory");
  std::string folder = platform_.TempDirectory();
  EXPECT_EQ(ErrorOf(folder), folder + ": cannot read: Is a directory");
}

TEST_F(ConfigTest, LocatesTheFileInOrder) {
  fs::path bin = fs::path(platform_.TempDirectory()) / "bin";
  fs::create_directories(bin);
  platform_.SetExecutablePath((bin / "Portavel").string());
  std::string beside = (bin / "portavel.toml").string();

  ScopedEnv env(kConfigEnvironmentVariable, nullptr);
  EXPECT_EQ(LocateConfigFile(platform_), kSystemConfigPath) << "nothing beside the program yet";

  WriteFile("bin/portavel.toml", "[database]\nuserdata = \"u\"\nlocaldata = \"l\"\n");
  EXPECT_EQ(LocateConfigFile(platform_), beside);
  EXPECT_EQ(LoadConfig(platform_).database.userdata, (bin / "u").string());

  {
    ScopedEnv set(kConfigEnvironmentVariable, "/srv/env.toml");
    EXPECT_EQ(LocateConfigFile(platform_), "/srv/env.toml");
    EXPECT_EQ(LocateConfigFile(platform_, "/srv/explicit.toml"), "/srv/explicit.toml");
    EXPECT_EQ(LocateConfigFile(platform_, ""), "/srv/env.toml") << "empty means not given";
  }
  {
    ScopedEnv empty(kConfigEnvironmentVariable, "");
    EXPECT_EQ(LocateConfigFile(platform_), beside);
  }

  platform_.SetExecutablePath("");
  EXPECT_EQ(LocateConfigFile(platform_), kSystemConfigPath);
}

}  // namespace
}  // namespace portavel
