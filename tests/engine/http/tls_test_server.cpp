/*
 * Runs a local HTTPS server with a key and a self-signed certificate made afresh for each object.
 * The certificate is also written to a temporary PEM file, which a client can be given as its
 * authority to accept this server. The constructor makes the key, signs the certificate, sets up
 * the server, binds the port and writes the file before it starts the thread; a failure on the way
 * throws. The destructor stops the server, joins the thread and removes the file.
 */
#include "tls_test_server.hpp"

#include <fmt/format.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace engine::http::test {

// Not in the anonymous namespace: they are the types of TlsTestServer::Impl members.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

namespace {

// `what` fills the message, as in "test certificate: signing failed". Throwing is enough for
// cleanup where the OpenSSL objects are held by `Key` or `Certificate`; plain pointers must be
// freed before the call.
void require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(fmt::format("test certificate: {} failed", what));
    }
}

void addExtension(X509* certificate, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate stands as both issuer and subject because it is signed with its own key.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value.c_str());
    require(extension != nullptr, "an extension");
    const int added = X509_add_ext(certificate, extension, -1);
    // `X509_add_ext` stores a copy, so this one has to be freed either way, and before the check
    // that may throw.
    X509_EXTENSION_free(extension);
    require(added == 1, "adding an extension");
}

// A P-256 key and a certificate for `subjectAltName` signed by that key, valid for a day.
Certificate selfSignedCertificate(EVP_PKEY* key, const std::string& subjectAltName) {
    Certificate certificate(X509_new());
    require(certificate != nullptr, "X509_new");
    X509* cert = certificate.get();
    // The field counts from zero: 2 means X.509 version 3, the one that allows the extensions
    // added below.
    require(X509_set_version(cert, 2) == 1, "the version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) == 1, "the serial number");
    // Starts an hour in the past, so the certificate is already valid at the first handshake.
    require(X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr, "the start date");
    require(X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600) != nullptr, "the end date");
    require(X509_set_pubkey(cert, key) == 1, "the public key");
    // Points into the certificate, which keeps ownership: the entry added below changes the
    // subject in place, and the name must not be freed here.
    X509_NAME* name = X509_get_subject_name(cert);
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("racer test"),
                                       -1, -1, 0) == 1,
            "the name");
    // An issuer equal to the subject is what marks the certificate as self-signed.
    require(X509_set_issuer_name(cert, name) == 1, "the issuer");
    // Marks the certificate as an authority, so it can serve as the trusted issuer of itself.
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, NID_subject_alt_name, subjectAltName);
    // Comes last because the signature covers the fields set above. Success is the signature's
    // size, not 1, hence the comparison with zero.
    require(X509_sign(cert, key, EVP_sha256()) > 0, "signing");
    return certificate;
}

void writePem(X509* certificate, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    require(file != nullptr, "opening the certificate file");
    const int written = PEM_write_X509(file, certificate);
    // Closed before the result is checked, so a failed write does not leave the file open. Only
    // the certificate is written; the key stays in memory.
    std::fclose(file);
    require(written == 1, "writing the certificate file");
}

}  // namespace

// Members go in reverse order, so the server is destroyed before the certificate and key it was
// made from.
struct TlsTestServer::Impl {
    Key key;
    Certificate certificate;
    std::unique_ptr<httplib::SSLServer> server;
    int port = 0;
    std::string certificateFile;
    std::thread thread;
};

TlsTestServer::TlsTestServer(std::string elsewhere, std::string subjectAltName) : impl_(std::make_unique<Impl>()) {
    impl_->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    require(impl_->key != nullptr, "making a key");
    impl_->certificate = selfSignedCertificate(impl_->key.get(), subjectAltName);
    impl_->server = std::make_unique<httplib::SSLServer>(impl_->certificate.get(), impl_->key.get());
    require(impl_->server->is_valid(), "setting up the TLS server");

    httplib::SSLServer& server = *impl_->server;
    server.Get("/hello",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    // Redirects to whatever target the caller gave, which may be on another server; the handler
    // owns its copy of the string.
    server.Get("/elsewhere", [elsewhere = std::move(elsewhere)](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(elsewhere);
    });
    impl_->port = server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) {
        throw std::runtime_error("TLS test server could not bind to 127.0.0.1");
    }
    // Process id and port together keep the name apart from those of other test processes and of
    // other servers in this one. The port is known only after the bind.
    impl_->certificateFile =
        (std::filesystem::temp_directory_path() / fmt::format("engine_http_test_{}_{}.pem", ::getpid(), impl_->port))
            .string();
    writePem(impl_->certificate.get(), impl_->certificateFile);
    // `server` refers to the object owned by `impl_`, not to a local one, so it stays valid after
    // the constructor returns and until the destructor has joined the thread.
    impl_->thread = std::thread([&server] { server.listen_after_bind(); });
}

TlsTestServer::~TlsTestServer() {
    // stop() does nothing until the accept loop runs.
    for (int i = 0; i < 5000 && !impl_->server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    impl_->server->stop();
    // The thread must have left `listen_after_bind` before `Impl` and the server in it are freed.
    impl_->thread.join();
    std::filesystem::remove(impl_->certificateFile);
}

std::string TlsTestServer::url(std::string_view path) const {
    return fmt::format("https://127.0.0.1:{}{}", impl_->port, path);
}

const std::string& TlsTestServer::certificateFile() const { return impl_->certificateFile; }

}  // namespace engine::http::test
