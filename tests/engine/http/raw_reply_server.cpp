/*
 * One background thread accepts loopback connections in turn, reads each request head and writes
 * the stored bytes back. The constructor fills in the reply, listener and port before it starts
 * the thread and nothing changes them afterwards, so the thread reads them without a lock.
 * Shutdown has a fixed order: wake the accept, join the thread, close the listener.
 */
#include "raw_reply_server.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace engine::http::test {

struct RawReplyServer::Impl {
    std::string reply;
    int listener = -1;
    int port = 0;
    std::thread thread;

    // Reads the request head, sends the reply, closes.
    void answer(int connection) const {
        std::string head;
        char buffer[4096];
        // Searches all that has arrived so far, because the blank line may be split between two
        // reads. A request body is not waited for.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                return;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        std::string_view rest = reply;
        while (!rest.empty()) {
            // send() may take only part of the data: if 60 of 100 bytes go, the view moves on to
            // the last 40. MSG_NOSIGNAL turns a client that has hung up into an error return,
            // where SIGPIPE would end the test process.
            const ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return;
            }
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    void serve() const {
        for (;;) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0) {
                return;  // the listener was shut down
            }
            answer(connection);
            ::close(connection);
        }
    }
};

RawReplyServer::RawReplyServer(std::string reply) : impl_(std::make_unique<Impl>()) {
    impl_->reply = std::move(reply);
    impl_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the kernel picks a free one; getsockname() then reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool listening = impl_->listener >= 0 &&
                           ::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                           ::listen(impl_->listener, 16) == 0 &&
                           ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (!listening) {
        // A constructor that throws gets no destructor call, so the socket is closed by hand.
        if (impl_->listener >= 0) {
            ::close(impl_->listener);
        }
        throw std::runtime_error("raw reply server could not listen on 127.0.0.1");
    }
    impl_->port = ntohs(address.sin_port);
    impl_->thread = std::thread([impl = impl_.get()] { impl->serve(); });
}

RawReplyServer::~RawReplyServer() {
    ::shutdown(impl_->listener, SHUT_RDWR);  // wakes the accept()
    // Joining before the close keeps the descriptor's number from being reused while the thread
    // might still accept on it.
    impl_->thread.join();
    ::close(impl_->listener);
}

std::string RawReplyServer::url(std::string_view path) const {
    return fmt::format("http://127.0.0.1:{}{}", impl_->port, path);
}

}  // namespace engine::http::test
