// The entries of an evaluation log, kept end to end in one buffer: a log of
// a large test set holds millions of short entries, and one allocation each
// would double its memory.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

class LogLines {
 public:
  void push_back(std::string_view entry) {
    text_ += entry;
    ends_.push_back(text_.size());
  }
  void emplace_back(std::string_view entry = {}) { push_back(entry); }
  void clear() {
    text_.clear();
    ends_.clear();
  }
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }

  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }

  // Puts `entry` in place of entry i; the later entries move.
  void Replace(size_t i, std::string_view entry) {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    const size_t oldLength = ends_[i] - begin;
    text_.replace(begin, oldLength, entry);
    for (size_t k = i; k < ends_.size(); ++k) ends_[k] = ends_[k] - oldLength + entry.size();
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator(const LogLines* lines, size_t i) : lines_(lines), i_(i) {}
    std::string_view operator*() const { return (*lines_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const LogLines* lines_;
    size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  std::string text_;
  std::vector<size_t> ends_;  // end offset of each entry in text_
};

}  // namespace kestar
