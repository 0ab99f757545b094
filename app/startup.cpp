/*
 * Turns a command line into one run of the web server and gives back its exit code. runServer
 * settles help and bad usage itself and passes the rest to serviceAction or straight to serve; a
 * Windows service comes back to serve through a callback. serve brings the parts up in a fixed
 * order: log, cipher key, configuration, database, templates, session key, dispatcher, listener. A
 * step that cannot be done without goes through fail, which logs the cause and yields 1. The
 * handlers and the stop callback refer to locals of serve, so those have to live until the server
 * has stopped.
 */
#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/https_settings.h"
#include "auth/auth_handlers.h"
#include "auth/session_accounts.h"
#include "calls/search_total_warmer.h"
#include "server/audit/access_audit.h"
#include "server/command_line.h"
#include "server/config/cipher_key.h"
#include "server/config/config.h"
#include "server/core/log.h"
#include "server/core/strings.h"
#include "server/http/http_server.h"
#include "server/platform/process.h"
#include "server/platform/service.h"
#include "app/routes.h"
#include "server/session_secret.h"
#include "app/sql_check.h"
#include "server/template_extraction.h"
#include "server/web/dispatcher.h"
#include "server/web/redirects.h"

namespace vakor {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Only the program's own scripts, styles, fonts and images; the templates' inline scripts by
// their hashes.
std::string contentSecurityPolicy(const web::TemplateSet& templates) {
    // The hashes come from the loaded templates, so this must be called after loadDirectory; a
    // browser blocks an inline script whose hash is not listed. Only a space is added here, so
    // each hash has to bring the single quotes the policy syntax demands.
    std::string scripts = "'self'";
    for (const auto& hash : templates.inlineScriptHashes()) scripts += " " + hash;
    return "default-src 'self'; script-src " + scripts +
           "; style-src 'self'; img-src 'self' data:; font-src 'self'; connect-src 'self'; media-src 'self'; "
           "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'self'";
}

// The format must hold exactly one %s, filled with the cause. Returning the exit code lets a
// caller log and leave in one statement.
int fail(const char* format, const std::string& cause) {
    logWrite(LogLevel::Error, format, cause.c_str());
    return kExitFailure;
}

// The sessions ended by logout, kept beside the session key so that a restart does not revive
// them. A file that cannot be read ends every earlier session instead.
std::shared_ptr<web::SessionRevocations> loadRevocations() {
    auto path = std::filesystem::path(exeDir()) / web::kRevokedSessionsFile;
    auto revocations = std::make_shared<web::SessionRevocations>(path.string(), web::kSessionMaxAge);
    // A failed load does not stop the start: the object is returned all the same and goes into the
    // dispatcher's settings.
    if (auto loaded = revocations->load(std::chrono::system_clock::now()); !loaded) {
        logWrite(LogLevel::Error, "SESSION_LIST_UNREADABLE | %s | every earlier session has ended",
                 loaded.error().message.c_str());
    }
    return revocations;
}

// getenv gives null for an unset variable, and a std::string must not be built from null. Unset
// and empty therefore look the same to the callers.
std::string envText(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The server from its log's start to its stop.
int serve(const CommandLine& options, const char* program);

// -install-service, -remove-service and -service (Windows).
int serviceAction(const CommandLine& options, const char* program) {
    // serve does the work inside the callback. An error from runAsService goes to stderr, because
    // the log is opened by serve and may not exist yet.
    if (options.service == CommandLine::Service::Run) {
        auto code = platform::runAsService([&options, program] { return serve(options, program); });
        if (!code) std::fprintf(stderr, "Service failed: %s\n", code.error().message.c_str());
        return code ? *code : kExitFailure;
    }
    // The port is passed on only when it differs from the default that a fresh CommandLine holds.
    // With -port 8443, unless that is the default, the text is "-port 8443"; otherwise it is empty
    // and the service follows the program's default.
    Status done = options.service == CommandLine::Service::Install
                      ? platform::installService(options.port == CommandLine{}.port ? "" : "-port " + std::to_string(options.port))
                      : platform::removeService();
    if (!done) {
        std::fprintf(stderr, "%s\n", done.error().message.c_str());
        return kExitFailure;
    }
    std::fprintf(stderr, "Service %s %s\n", platform::kServiceName,
                 options.service == CommandLine::Service::Install ? "installed" : "removed");
    return 0;
}

}  // namespace

int runServer(int argc, const char* const* argv) {
    // argc may be 0, and argv[0] is then null, so an empty name stands in.
    const char* program = argc > 0 ? argv[0] : "";
    CommandLine options = parseCommandLine(argc, argv);
    // Help and bad usage are settled before serve opens the log, so neither leaves a log behind.
    // Both print the option summary to stderr and differ in the exit code.
    if (options.outcome == CommandLine::Outcome::Help) {
        std::fputs(optionSummary(program).c_str(), stderr);
        return 0;
    }
    if (options.outcome == CommandLine::Outcome::Invalid) {
        std::fprintf(stderr, "%s\n%s", options.problem.c_str(), optionSummary(program).c_str());
        return kExitUsage;
    }
    if (options.service != CommandLine::Service::None) return serviceAction(options, program);
    return serve(options, program);
}

namespace {

int serve(const CommandLine& options, const char* program) {
    // Comes first because fail reports through the log.
    initLog(program);
    logWrite(LogLevel::Info, "VakorWebServer starting up");
    logWrite(LogLevel::Info, "Executable: %s", program);
    logWrite(LogLevel::Info, "Working dir: %s", scriptDir().c_str());

    // loadConfig takes no key as an argument, yet the connection string it reads is encrypted, so
    // the key has to be installed before that call. wrap puts the step's name before the cause, as
    // in "cipher key: no cipher key".
    auto cipherKey = config::loadCipherKey(exeDir());
    if (!cipherKey) return fail("Config load failed: %s", wrap("cipher key", cipherKey.error()).message);
    config::installCipherKey(*cipherKey);

    auto connection = config::loadConfig(exeDir());
    if (!connection) return fail("Config load failed: %s", connection.error().message);
    auto https = loadHttpsSettings(exeDir());
    if (!https) return fail("Config load failed: %s", https.error().message);

    AppContext app;
    app.exeDir = exeDir();
    auto database = db::Database::open(*connection);
    if (!database) return fail("Database connection failed: %s", database.error().message);
    // The ping makes an unreachable database end the start here, with its cause in the log, and
    // not at a user's first request.
    if (auto ping = (*database)->ping(); !ping) return fail("Database connection failed: %s", ping.error().message);
    // The check needs the database alone. Leaving here means that it extracts no templates,
    // touches no session key and opens no port, so it can run beside a working server.
    if (options.checkSql) return runStatementCheck(**database);
    app.db = *database;
    app.audit = std::make_shared<audit::AccessAudit>((std::filesystem::path(exeDir()) / audit::kAuditSubdir).string(),
                                                     audit::auditSettingsFromEnvironment());

    // The directory is removed only at the end of serve. A failure between here and there returns
    // early and leaves it on the disk.
    auto tmplDir = extractTemplates();
    if (!tmplDir) return fail("Failed to extract templates: %s", tmplDir.error().message);
    logWrite(LogLevel::Info, "Templates extracted to: %s", tmplDir->c_str());
    if (auto loaded = app.templates.loadDirectory(*tmplDir); !loaded) {
        return fail("Failed to load templates: %s", loaded.error().message);
    }

    auto sessionKey = loadOrCreateSecret(exeDir());
    if (!sessionKey) return fail("Session key failed: %s", sessionKey.error().message);

    web::DispatcherSettings settings;
    settings.contentSecurityPolicy = contentSecurityPolicy(app.templates);
    // Over HTTPS the cookie is always Secure; over plain HTTP only when the operator says so.
    settings.cookie.secure = envText("VAKOR_SECURE_COOKIE") == "1" || https->enabled();
    // Browsers heed this header only over HTTPS, so it is tied to the certificate and not to the
    // cookie switch above.
    settings.strictTransportSecurity = https->enabled();
    settings.allowedHosts = web::parseAllowedHosts(envText(web::kAllowedHostsEnv));
    settings.revocations = loadRevocations();
    // Holds app by reference and reads app.db at each call, so app has to outlive the dispatcher;
    // both are locals here, and app is declared first.
    settings.sessionCheck = [&app](const web::Session& session) {
        return auth::sessionAccountStillValid(*app.db, session);
    };

    auth::warnIfNoAdministrators(app);
    web::Router router = buildRouter(app);
    web::Dispatcher dispatcher(router, web::SessionCodec(*sessionKey), settings);

    http::ServerOptions serverOptions;
    serverOptions.port = options.port;
    // The embedded static files never wait on anything: answered where they are read.
    serverOptions.ioThreadPathPrefix = "/static/";
    // A flood of wrong logins queues on threads of its own, not in front of other users' requests.
    serverOptions.isolatedPath = "/api/login";
    if (https->enabled()) serverOptions.tls = http::TlsFiles{https->certificateFile, https->privateKeyFile};
    http::HttpServer server(serverOptions, [&dispatcher](web::Request& req, web::Response& res) { dispatcher(req, res); });
    // The second listener serves no pages, it only redirects. The lambda copies the HTTPS port and
    // the allowed hosts: with the redirect on 8080 and the server on 8443, a request to 8080 is
    // answered from the values 8443 and the host list.
    if (https->redirectPort) {
        server.addPlainListener(*https->redirectPort, [port = options.port, hosts = settings.allowedHosts](
                                                          web::Request& req, web::Response& res) {
            web::answerHttpsRedirect(req, res, port, hosts);
        });
    }
    logWrite(LogLevel::Info, "Starting web server on 0.0.0.0:%d", static_cast<int>(options.port));
    if (https->enabled()) {
        logWrite(LogLevel::Info, "HTTPS with certificate %s", https->certificateFile.c_str());
        if (https->redirectPort) {
            logWrite(LogLevel::Info, "Plain HTTP on 0.0.0.0:%d redirects to HTTPS", static_cast<int>(*https->redirectPort));
        }
    }
    // The port is taken before the background count starts, so a port in use ends the run without
    // that work.
    if (auto listening = server.listen(); !listening) return fail("Server failed: %s", listening.error().message);
    // After start-up: the first search's total is counted while nobody waits for it.
    calls::SearchTotalWarmer searchTotals(app.db);
    // A console's Ctrl+C or closing and a service stop (Windows) end the server as a signal does.
    platform::onStopRequest([&server] { server.stop(); });
    // Blocks until stop is called, from a signal or through the callback set above.
    server.run();
    // The callback refers to server, which is destroyed when serve returns; a stop request
    // arriving after that must not reach it.
    platform::onStopRequest(nullptr);

    // With an error_code remove_all reports a file system error there and does not throw, so a
    // directory that resists removal leaves the exit code at 0.
    std::error_code ec;
    std::filesystem::remove_all(*tmplDir, ec);
    logWrite(LogLevel::Info, "Cleaned up temp directory: %s", tmplDir->c_str());
    return 0;
}

}  // namespace
}  // namespace vakor
