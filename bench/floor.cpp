// SPDX-License-Identifier: MIT
// The floor for the benchmark: the least work any program with this
// dialogue must do. It reads standard input in large blocks with read(2),
// keeps the same records in the same kind of chain (no tail link, so every
// append walks from the head to the last node) made as compact as it can
// be: 32-byte nodes side by side, each name in storage apart from them. It
// writes every output line with one write(2) of its own. It trusts its
// input: no stream state, no number validation, no locale, no allocation
// failure handling, no deletion, and it never frees anything. With the C++
// runtime linked in statically, it loads nothing but the C library.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

struct Node {
    Node* prev;
    Node* next;
    char* name;
    std::int32_t speed;
    float price;
};

// Hands out storage one object after the other from blocks of 64 KiB.
template <typename T>
T* bump()
{
    constexpr std::size_t perBlock = (64 * 1024) / sizeof(T);
    static T* block = nullptr;
    static std::size_t used = perBlock;
    if (used == perBlock) {
        block = static_cast<T*>(std::malloc(perBlock * sizeof(T)));
        used = 0;
    }
    return new (block + used++) T{};
}

struct Name {
    char bytes[256];
};

char input[1 << 16];
std::size_t inputLength = 0;
std::size_t inputPosition = 0;

int peek()
{
    if (inputPosition == inputLength) {
        const ssize_t got = read(STDIN_FILENO, input, sizeof input);
        if (got <= 0) {
            return -1;
        }
        inputLength = static_cast<std::size_t>(got);
        inputPosition = 0;
    }
    return static_cast<unsigned char>(input[inputPosition]);
}

bool blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next item, at most `capacity` bytes of it, skipping blanks first.
std::size_t word(char* into, std::size_t capacity)
{
    while (blank(peek())) {
        ++inputPosition;
    }
    std::size_t length = 0;
    for (int c = peek(); c >= 0 && !blank(c); c = peek()) {
        if (length < capacity) {
            into[length++] = static_cast<char>(c);
        }
        ++inputPosition;
    }
    return length;
}

void line(std::string_view text)
{
    char buffer[512];
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\n';
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, buffer, text.size() + 1);
}

void menu()
{
    line("Izaberite opciju (unesite slovo i pritisnite ENTER)");
    line("");
    line("(a) Unos");
    line("(b) Pregled");
    line("(c) Brisanje");
    line("(d) Pregled po brzini procesora");
    line("(e) Izlaz");
    line("");
}

char* price(char* at, float value)
{
    char* end = std::to_chars(at, at + 32, static_cast<double>(value), std::chars_format::general, 6).ptr;
    char* mark = std::find(at, end, 'e');
    if (mark != end && end - (mark + 2) < 3) {
        const auto padding = 3 - (end - (mark + 2));
        std::copy_backward(mark + 2, end, end + padding);
        std::fill(mark + 2, mark + 2 + padding, '0');
        end += padding;
    }
    return end;
}

void list(const Node* head)
{
    std::int32_t ordinal = 1;
    for (const Node* node = head->next; node != nullptr; node = node->next, ++ordinal) {
        char buffer[512];
        char* at = buffer;
        auto put = [&at](std::string_view text) {
            std::memcpy(at, text.data(), text.size());
            at += text.size();
        };
        put("NO: ");
        at = std::to_chars(at, at + 16, ordinal).ptr;
        put(" | Naziv procesora: ");
        put({node->name, std::strlen(node->name)});
        put(" | Brzina procesora: ");
        at = std::to_chars(at, at + 16, node->speed).ptr;
        put(" | Cena procesora: ");
        at = price(at, node->price);
        put("\n");
        [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, buffer, static_cast<std::size_t>(at - buffer));
    }
}

}  // namespace

int main()
{
    Node* head = bump<Node>();
    head->name = bump<Name>()->bytes;
    for (;;) {
        menu();
        char choice[1];
        if (word(choice, 1) == 0) {
            break;
        }
        if (choice[0] == 'a') {
            Node* last = head;
            while (last->next != nullptr) {
                last = last->next;
            }
            Node* added = bump<Node>();
            added->name = bump<Name>()->bytes;
            added->prev = last;
            last->next = added;
            line("Unesite ime");
            added->name[word(added->name, 255)] = '\0';
            char number[64];
            line("Unesite brzinu");
            std::size_t length = word(number, sizeof number);
            std::from_chars(number, number + length, added->speed);
            line("Unesite cenu (ceo ili decimalan broj)");
            length = word(number, sizeof number);
            double value = 0;
            std::from_chars(number, number + length, value);
            added->price = static_cast<float>(value);
        } else if (choice[0] == 'b') {
            list(head);
        } else {
            break;
        }
        line("");
    }
    return 0;
}
