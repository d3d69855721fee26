#include "config/connection_string.h"

#include <gtest/gtest.h>

namespace portavel {
namespace {

constexpr const char* kAdvice =
    "; keep it in a libpq password file (~/.pgpass, PGPASSFILE or passfile=) or a service file "
    "(PGSERVICEFILE or service=)";
constexpr const char* kNotAConnectionString =
    "not a libpq connection string (keyword=value settings, or a postgresql:// URI)";

// Both forms are read the way libpq reads them, so that a password is
// found wherever libpq would take one from and text that only looks like
// one (inside a quoted or escaped value) is left alone.
TEST(ConfigConnectionStringTest, RefusesAPasswordInEitherForm) {
  const std::string keyword = std::string("must not hold a password (password=)") + kAdvice;
  const std::string userinfo = std::string("must not hold a password (user:password@)") + kAdvice;
  const std::string query = std::string("must not hold a password (?password=)") + kAdvice;
  struct Case {
    const char* conninfo;
    std::string problem;  // empty: accepted
  } cases[] = {
      {"host=db.example dbname=portavel user=portavel", ""},
      {"  host = db.example\tdbname =portavel  ", ""},
      {"service=portavel", ""},
      {"host=db.example passfile=/etc/portavel/pgpass", ""},
      // Quoted and escaped values that hold "password=" are values.
      {"application_name='password=secret' host=db.example", ""},
      {"options='-c x=it\\'s password=y' host=db.example", ""},
      {"application_name=two\\ password=words", ""},
      {"host=db.example password=secret", keyword},
      {"password = secret", keyword},
      {"dbname='my db' password='a b c'", keyword},
      // The escaped quote does not end the value, so the password is a
      // setting of its own.
      {"user='o\\'brien' password=x", keyword},
      {"password=", keyword},
      // A dbname that is itself a connection string is expanded by libpq.
      {"dbname='host=db.example password=secret'", keyword},
      {"postgresql://portavel@db.example:5432/portavel?sslmode=verify-full", ""},
      {"postgres:///portavel?host=/var/run/postgresql", ""},
      {"postgresql://db.example/portavel?passfile=%2Fetc%2Fportavel%2Fpgpass", ""},
      {"postgresql://portavel:secret@db.example/portavel", userinfo},
      {"postgres://portavel:@db.example/portavel", userinfo},
      {"postgresql://db.example/portavel?sslmode=require&password=secret", query},
      {"postgresql://db.example/portavel?pass%77ord=secret", query},
      {"postgresql://db.example/portavel?dbname=postgresql%3A%2F%2Fu%3Ap%40h", userinfo},
      {"host", kNotAConnectionString},
      {"host=db.example =portavel", kNotAConnectionString},
      // Upper case is no URI to libpq; the keyword it would make is refused.
      {"POSTGRESQL://portavel:secret@db.example/portavel?password=x", kNotAConnectionString},
      {"postgresql://db.example/portavel?sslmode", kNotAConnectionString},
      {"postgresql://db.example/portavel?password=%zz", kNotAConnectionString},
      {"host=db.example dbname='portavel",
       "not a libpq connection string: a quoted value has no closing '"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionStringProblem(c.conninfo), c.problem) << c.conninfo;
  }
}

}  // namespace
}  // namespace portavel
