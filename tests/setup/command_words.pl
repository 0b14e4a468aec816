#!/usr/bin/perl
# Lists the programs that shell scripts, a Makefile's recipes and CMake files start: one line
# "MODE<TAB>WORD<TAB>FILE:LINE" for each command word that is no shell builtin, keyword or
# function of the scanned files. WORD is the word as the shell would run it: a name looked up in
# PATH, or an absolute path (a file that `source` reads is listed as its path too). A word made
# from variables is followed to the values the script gives them (`tool=(apt-get ...)`,
# `awk=${AWK:-mawk}`, `triple=x86_64-w64-mingw32`); a word whose value comes from elsewhere (an
# argument, a build product) is left out.
#
#   perl command_words.pl MODE=FILE... [make:Makefile] [cmake:MODE=FILE...]
#
# MODE names the install-deps.sh list the file's commands need (build, windows, fuzz, bench). A
# Makefile's recipes take the mode of their target: windows for windows*, package; fuzz for
# fuzz*, test-fuzz; bench for bench; build otherwise.
use strict;
use warnings;

my %builtin = map { $_ => 1 } split ' ', qx{bash -c 'compgen -b; compgen -k'};
my %functions;     # names of functions defined in any scanned shell text
my @found;         # [mode, word, where]

# ---- The shell tokenizer --------------------------------------------------------------------
# Parses shell text into simple commands. Each word is a list of parts: [lit, TEXT] for literal
# text, [var, NAME, DEFAULT] for $NAME, ${NAME}, ${NAME[@]} or ${NAME:-DEFAULT} (DEFAULT a part
# list or undef), [dyn] for anything else ($1, $(...), ${#x}, ...). Assignments are kept per file.

our ($s, $i, $line, $file, $mode, %vars, @commands, @heredocs);

sub peek { substr($s, $i, $_[0] // 1) }

sub skip_heredocs {
  while (@heredocs) {
    my ($delim, $strip) = @{ shift @heredocs };
    while ($i < length $s) {
      my $end = index($s, "\n", $i);
      $end = length $s if $end < 0;
      my $l = substr($s, $i, $end - $i);
      $i = $end + 1;
      $line++;
      $l =~ s/^\t+// if $strip;
      last if $l eq $delim;
    }
  }
}

# The position after the single quote that closes a quote opened before $from (the text's end
# when none does), counting the lines passed.
sub quote_end {
  my ($from) = @_;
  my $e = index($s, "'", $from);
  $e = length $s if $e < 0;
  $line += () = substr($s, $from, $e - $from) =~ /\n/g;
  return $e + 1;
}

# Skips balanced text up to the closing $close (after its opener was read), minding quotes.
sub skip_balanced {
  my ($open, $close) = @_;
  my $depth = 1;
  while ($i < length $s) {
    my $c = substr($s, $i++, 1);
    if ($c eq "\\") { $i++; next }
    if ($c eq "\n") { $line++; next }
    if ($c eq "'") { $i = quote_end($i); next }
    if ($c eq $open) { $depth++; next }
    if ($c eq $close) { return if --$depth == 0 }
  }
}

# Reads ${...} after "${" was read; returns one part.
sub read_braced {
  my $start = $i;
  skip_balanced('{', '}');
  my $inner = substr($s, $start, $i - $start - 1);
  return ['var', $1, undef] if $inner =~ /^([A-Za-z_][A-Za-z0-9_]*)(\[[@*0]\])?$/;
  if ($inner =~ /^([A-Za-z_][A-Za-z0-9_]*):?-(.*)$/s) {
    my ($name, $default) = ($1, $2);
    my @parts;
    for my $piece (split /(\$\{?[A-Za-z_][A-Za-z0-9_]*\}?)/, $default) {
      next if $piece eq '';
      if ($piece =~ /^\$\{?([A-Za-z_][A-Za-z0-9_]*)\}?$/) { push @parts, ['var', $1, undef] }
      else { push @parts, ['lit', $piece] }
    }
    return ['var', $name, \@parts];
  }
  return ['dyn'];
}

# Reads a $ expansion (the $ already read); returns one part, scanning command substitutions.
sub read_dollar {
  my $c = peek();
  if ($c eq '(') {
    $i++;
    if (peek() eq '(') { $i++; skip_balanced('(', ')'); $i++ if peek() eq ')'; return ['dyn'] }
    parse_list(')');
    return ['dyn'];
  }
  if ($c eq '{') { $i++; return read_braced() }
  if ($c eq "'") {  # $'...'
    $i++;
    my $text = '';
    while ($i < length $s && (my $d = substr($s, $i++, 1)) ne "'") { $text .= $d eq "\\" ? substr($s, $i++, 1) : $d }
    return ['lit', $text];
  }
  if (substr($s, $i) =~ /^([A-Za-z_][A-Za-z0-9_]*)/) { $i += length $1; return ['var', $1, undef] }
  if ($c =~ /[0-9@*#?\$!-]/) { $i++; return ['dyn'] }
  return ['lit', '$'];
}

# Reads one word at $i; returns [parts, raw text].
sub read_word {
  my @parts;
  my $start = $i;
  my $lit = sub { if (@parts && $parts[-1][0] eq 'lit') { $parts[-1][1] .= $_[0] } else { push @parts, ['lit', $_[0]] } };
  while ($i < length $s) {
    my $c = peek();
    last if $c =~ /[ \t\n;&|()<>]/;
    $i++;
    if ($c eq "\\") {
      my $d = substr($s, $i++, 1);
      if ($d eq "\n") { $line++; next }
      $lit->($d);
    } elsif ($c eq "'") {
      my $from = $i;
      $i = quote_end($from);
      $lit->(substr($s, $from, $i - 1 - $from));
    } elsif ($c eq '"') {
      while ($i < length $s) {
        my $d = substr($s, $i++, 1);
        last if $d eq '"';
        if ($d eq "\\") { $lit->(substr($s, $i++, 1)) }
        elsif ($d eq '$') { push @parts, read_dollar() }
        elsif ($d eq '`') { parse_list('`'); push @parts, ['dyn'] }
        else { $line++ if $d eq "\n"; $lit->($d) }
      }
    } elsif ($c eq '$') {
      push @parts, read_dollar();
    } elsif ($c eq '`') {
      parse_list('`');
      push @parts, ['dyn'];
    } elsif ($c eq '{' && peek() !~ /^\s/ && @parts == 0) {  # brace expansion {a,b}: no command
      skip_balanced('{', '}');
      push @parts, ['dyn'];
    } else {
      $lit->($c);
    }
  }
  return [\@parts, substr($s, $start, $i - $start)];
}

sub literal {  # the word's text when it is all literal, else undef
  my ($w) = @_;
  my $text = '';
  for my $p (@{ $w->[0] }) { return undef if $p->[0] ne 'lit'; $text .= $p->[1] }
  return $text;
}

# Parses commands until $end (')' or '`', or the end of the text).
sub parse_list {
  my ($end) = @_;
  my @words;
  my $at = $line;
  my $flush = sub {
    push @commands, { words => [@words], line => $at, file => $file, mode => $mode } if @words;
    @words = ();
  };
  my @case;   # one entry per open case: 'word', 'pattern' or 'body'
  my $skip;   # a closing word up to which words are no commands: the do of a for
  while ($i < length $s) {
    my $c = peek();
    if ($c eq ' ' || $c eq "\t") { $i++; next }
    if ($c eq "\\" && peek(2) eq "\\\n") { $i += 2; $line++; next }
    if ($c eq "\n") { $i++; $line++; $flush->(); skip_heredocs(); $at = $line; next }
    if ($c eq '#' && (!@words || $i == 0 || substr($s, $i - 1, 1) =~ /\s/)) {
      my $e = index($s, "\n", $i);
      $i = $e < 0 ? length $s : $e;
      next;
    }
    if (defined $end && $c eq $end && !(@case && $case[-1] eq 'pattern' && $c eq ')')) {
      $i++;
      $flush->();
      return;
    }
    if ($c eq ';' || $c eq '&' || $c eq '|') {
      my $op = peek(3) =~ /^(;;&|;;|;&|&&|\|\||\|&|&>>|&>)/ ? $1 : $c;
      if ($op =~ /^&>/) { $i += length $op; push @words, { redirect => 1 }; next }
      $i += length $op;
      $flush->();
      $at = $line;
      $case[-1] = 'pattern' if @case && $op =~ /^;[;&]/;
      next;
    }
    if ($c eq '(') {
      $i++;
      if (peek() eq '(') { $i++; skip_balanced('(', ')'); $i++ if peek() eq ')'; next }  # (( ))
      if (@words && !exists $words[-1]{redirect}) {  # name() {: a function
        my $name = literal($words[-1]{word});
        $functions{$name} = 1 if defined $name;
        $i++ while $i < length $s && peek() ne ')';
        $i++;
        @words = ();
        next;
      }
      if (@case && $case[-1] eq 'pattern') { next }  # (pattern)
      $flush->();
      parse_list(')');
      next;
    }
    if ($c eq ')') {
      $i++;
      if (@case && $case[-1] eq 'pattern') { $case[-1] = 'body'; @words = (); $at = $line }
      next;
    }
    if ($c eq '<' || $c eq '>') {
      if (peek(2) =~ /^[<>]\(/) { $i += 2; parse_list(')'); next }  # process substitution
      my $op = substr($s, $i) =~ /^(<<<|<<-|<<|>>|<&|>&|<>|>\||<|>)/ ? $1 : $c;
      $i += length $op;
      $i++ while peek() =~ /[ \t]/;
      my $target = read_word();
      if ($op eq '<<' || $op eq '<<-') {
        my $delim = join '', map { $_->[0] eq 'lit' ? $_->[1] : '' } @{ $target->[0] };
        push @heredocs, [$delim, $op eq '<<-'];
      }
      push @words, { redirect => 1 };
      next;
    }
    my $w = read_word();
    my $text = literal($w) // '';
    # An fd number right before a redirection.
    if ($text =~ /^[0-9]+$/ && peek() =~ /[<>]/) { next }
    if (@case) {
      if ($case[-1] eq 'word') { $case[-1] = 'pattern' if $text eq 'in'; next }
      if ($case[-1] eq 'pattern') { pop @case if $text eq 'esac'; next }
      if ($case[-1] eq 'body' && $text eq 'esac' && !grep { !exists $_->{redirect} } @words) {
        pop @case;
        next;
      }
    }
    if (defined $skip) {
      if ($text eq $skip) { $skip = undef }
      next;
    }
    my $command_words = grep { !exists $_->{redirect} && !$_->{assign} } @words;
    if (!$command_words) {
      if ($text eq 'case') { push @case, 'word'; next }
      if ($text eq '[[') {  # a test, up to its ]]: no commands, and ( ) | are its own
        my $rest = substr($s, $i);
        my $e = $rest =~ /\s\]\](?=[\s;&|)]|$)/ ? $-[0] + 3 : length $rest;
        $line += () = substr($rest, 0, $e) =~ /\n/g;
        $i += $e;
        next;
      }
      if ($text eq 'for' || $text eq 'select') { $skip = 'do'; next }
      if ($text eq 'function') { my $n = (read_space(), literal(read_word()))[1]; $functions{$n} = 1 if defined $n; next }
      if ($text =~ /^(if|then|else|elif|do|while|until|!|\{|time|fi|done|\})$/) { next }
      if ($w->[1] =~ /^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=/) {
        record_assignment($w);
        read_array($w);
        push @words, { word => $w, assign => 1 };
        next;
      }
    } elsif ($w->[1] =~ /^[A-Za-z_][A-Za-z0-9_]*=/ && @words && defined literal($words[0]{word} // [[]])
             && literal($words[0]{word}) =~ /^(local|export|readonly|declare|typeset)$/) {
      record_assignment($w);
      read_array($w);
    }
    push @words, { word => $w };
  }
  $flush->();
}

# After name= or name+=: an array ( ... ) if one follows; the variable's value is its first word.
sub read_array {
  my ($w) = @_;
  return unless peek() eq '(' && $w->[1] =~ /=$/;
  $i++;
  my @items;
  while ($i < length $s) {
    my $d = peek();
    if ($d =~ /[ \t]/) { $i++; next }
    if ($d eq "\n") { $i++; $line++; next }
    if ($d eq '#') { my $e = index($s, "\n", $i); $i = $e < 0 ? length $s : $e; next }
    if ($d eq ')') { $i++; last }
    push @items, read_word();
  }
  my ($name) = $w->[1] =~ /^([A-Za-z_][A-Za-z0-9_]*)/;
  push @{ $vars{$name} }, @items ? $items[0][0] : [['lit', '']] if $w->[1] !~ /\+=$/;
}

sub read_space { $i++ while peek() =~ /[ \t]/; return }

sub record_assignment {
  my ($w) = @_;
  my @parts = @{ $w->[0] };
  return unless @parts && $parts[0][0] eq 'lit' && $parts[0][1] =~ /^([A-Za-z_][A-Za-z0-9_]*)\+?=(.*)$/s;
  my ($name, $rest) = ($1, $2);
  my @value = ($rest eq '' ? () : (['lit', $rest]), @parts[1 .. $#parts]);
  push @{ $vars{$name} }, \@value;
}

# The texts a word can take, following variables to their assignments; undef when a part is not
# known.
sub values_of {
  my ($parts, $depth) = @_;
  return undef if ($depth // 0) > 5;
  my @texts = ('');
  for my $p (@$parts) {
    my @choices;
    if ($p->[0] eq 'lit') {
      @choices = ($p->[1]);
    } elsif ($p->[0] eq 'var') {
      my @sources = @{ $vars{ $p->[1] } // [] };
      push @sources, $p->[2] if defined $p->[2];
      return undef unless @sources;
      for my $src (@sources) {
        my $v = values_of($src, ($depth // 0) + 1);
        return undef unless defined $v;
        push @choices, @$v;
      }
    } else {
      return undef;
    }
    @texts = map { my $t = $_; map { $t . $_ } @choices } @texts;
  }
  return \@texts;
}

# The commands a simple command starts: its first word, and the command that a wrapper runs.
my %wrapper = (exec => 0, command => 0, builtin => 0, nohup => 0, sudo => 0, env => 'assign',
               timeout => 1, xargs => 0);
sub command_words {
  my ($cmd) = @_;
  # CC=... and CXX=... before a command name the compiler a build runs.
  for my $w (grep { $_->{assign} } @{ $cmd->{words} }) {
    next unless $w->{word}[1] =~ /^(CC|CXX)=/;
    my @parts = @{ $w->{word}[0] };
    my $first = $parts[0][1];
    $first =~ s/^\w+=//;
    my $v = values_of([(['lit', $first]), @parts[1 .. $#parts]]);
    report($_, $cmd) for grep { $_ ne '' } @{ $v // [] };
  }
  my @ws = grep { !exists $_->{redirect} && !$_->{assign} } @{ $cmd->{words} };
  my $k = 0;
  while ($k < @ws) {
    my $v = values_of($ws[$k]{word}[0]);
    return unless defined $v;
    my @names = grep { $_ ne '' } @$v;
    my $empty = grep { $_ eq '' } @$v;
    for my $name (@names) {
      report($name, $cmd);
      # A string that trap, eval or bash -c runs is shell text too.
      if ($name =~ /^(trap|eval)$/ || ($name =~ /^(bash|sh)$/ && ($ws[$k + 1] && (literal($ws[$k + 1]{word}) // '') eq '-c'))) {
        my $arg = $ws[$k + ($name =~ /^(bash|sh)$/ ? 2 : 1)];
        my $text = $arg ? literal($arg->{word}) : undef;
        if (defined $text) {
          local @commands;
          scan_text($text, $cmd->{file}, $cmd->{mode}, $cmd->{line});
          command_words($_) for @commands;
        }
      }
      # A file of the system that is sourced: needed itself, and its functions are known.
      if ($name eq 'source' || $name eq '.') {
        my $arg = $ws[$k + 1];
        my $path = $arg ? literal($arg->{word}) : undef;
        if (defined $path && $path =~ m{^/}) {
          push @found, [$cmd->{mode}, $path, "$cmd->{file}:$cmd->{line}"];
          if (open my $fh, '<', $path) {
            while (<$fh>) { $functions{$2} = 1 if /^\s*(function\s+)?([\w:.-]+)\s*\(\)/ }
          }
        }
      }
      # apt-get source unpacks with dpkg-source.
      if ($name eq 'apt-get' && grep { (literal($_->{word}) // '') eq 'source' } @ws[$k + 1 .. $#ws]) {
        push @found, [$cmd->{mode}, 'dpkg-source', "$cmd->{file}:$cmd->{line}"];
      }
      # cmake -G Ninja runs ninja.
      if ($name eq 'cmake') {
        my @args = map { literal($_->{word}) // '' } @ws[$k + 1 .. $#ws];
        my $all = join ' ', @args;
        push @found, [$cmd->{mode}, 'ninja', "$cmd->{file}:$cmd->{line}"] if $all =~ /(^| )-G ?Ninja\b/;
      }
    }
    # Go on to the next word when this one may be empty or wraps a command.
    my ($only) = @names;
    if (@names == 1 && exists $wrapper{$only}) {
      return if $only eq 'command' && ($ws[$k + 1] && (literal($ws[$k + 1]{word}) // '') =~ /^-[vV]$/);
      my $skip = $wrapper{$only};
      $k++;
      while ($k < @ws) {
        my $t = literal($ws[$k]{word});
        last unless defined $t;
        if ($t =~ /^-/) { $k++; next }
        if ($skip eq 'assign' && $t =~ /^[A-Za-z_][A-Za-z0-9_]*=/) { $k++; next }
        if ($skip eq '1') { $skip = 0; $k++; next }
        last;
      }
      next;
    }
    return unless $empty && !@names;
    $k++;
  }
}

sub report {
  my ($name, $cmd) = @_;
  return if $name =~ m{^\.\.?/} || $name =~ m{^[^/]+/};  # a program of the tree, by a relative path
  push @found, [$cmd->{mode}, $name, "$cmd->{file}:$cmd->{line}", 'command'];
}

sub scan_text {
  my ($text, $f, $m, $first_line) = @_;
  local ($s, $i, $line, $file, $mode, @heredocs) = ($text, 0, $first_line, $f, $m);
  parse_list(undef);
}

sub make_var {  # a make variable's value when it is plain text, else an unknown shell word
  my ($vars, $name) = @_;
  my $value = $vars->{$name};
  return defined $value && $value !~ /\$/ ? $value : "\${MAKE_$name}";
}

sub slurp { open my $fh, '<', $_[0] or die "$_[0]: $!\n"; local $/; my $t = <$fh>; return $t }

# ---- The inputs -----------------------------------------------------------------------------

my (@shell, @cmake, $makefile);
for my $arg (@ARGV) {
  if ($arg =~ /^make:(.*)$/) { $makefile = $1 }
  elsif ($arg =~ /^cmake:([\w+]+)=(.*)$/) { push @cmake, [$1, $2] }
  elsif ($arg =~ /^([\w+]+)=(.*)$/) { push @shell, [$1, $2] }
  else { die "command_words.pl: $arg is not MODE=FILE, make:FILE or cmake:MODE=FILE\n" }
}

# Shell scripts: each file with its own variables; the functions of all of them.
for my $entry (@shell) {
  my ($m, $f) = @$entry;
  %vars = ();
  @commands = ();
  scan_text(slurp($f), $f, $m, 1);
  my @mine = @commands;
  $_->{vars} = {%vars} for @mine;
  $entry->[2] = \@mine;
}
# The Makefile: each recipe line is shell text; $(VAR) is the make variable's value when the
# Makefile gives it one, else unknown.
my @make_commands;
if (defined $makefile) {
  my (%make_vars, $target);
  my $text = slurp($makefile);
  my @lines = split /\n/, $text;
  # A recipe line continued with a backslash is one line, numbered as its first; the lines it
  # took are left empty.
  for my $n (0 .. $#lines) {
    my $k = $n;
    while ($lines[$n] =~ /\\$/ && $k < $#lines) {
      chop $lines[$n];
      $lines[$n] .= ' ' . $lines[++$k];
      $lines[$k] = '';
    }
  }
  for my $l (@lines) {
    $make_vars{$1} = $2 if $l =~ /^([A-Z_]+)\s*\??=\s*(.*)$/;
  }
  for my $n (0 .. $#lines) {
    my $l = $lines[$n];
    if ($l =~ /^([A-Za-z][\w.-]*)\s*:(?!=)/) { $target = $1; next }
    next unless $l =~ /^\t[@-]*(.*)$/ && defined $target;
    my $recipe = $1;
    $recipe =~ s/\$\((\w+)\)/make_var(\%make_vars, $1)/ge;
    $recipe =~ s/\$\(\w+ [^)]*\)/\${MAKE_FUNCTION}/g;
    $recipe =~ s/\$\$/\$/g;
    my $m = $target =~ /^(windows|package)/ ? 'windows'
          : $target =~ /fuzz/ ? 'fuzz' : $target eq 'bench' ? 'bench' : 'build';
    %vars = ();
    @commands = ();
    scan_text($recipe, $makefile, $m, $n + 1);
    $_->{vars} = {} for @commands;
    push @make_commands, @commands;
  }
}
for my $cmd ((map { @{ $_->[2] } } @shell), @make_commands) {
  %vars = %{ $cmd->{vars} };
  command_words($cmd);
}

# CMake: the programs find_program looks for, the compilers a toolchain file names, and the first
# word of each COMMAND that is a name (not a variable, a target or a path of the tree); the
# command a wrapper runs (`cmake -E env VAR=... PROGRAM`, silent.sh PROGRAM) too.
my @cmake_runs = (
  # The C++ compiler of a project's languages (Debian's default c++ is g++), and the build tool
  # of CMake's default generator.
  [qr/\bproject\([^)]*LANGUAGES[^)]*\bCXX\b/, 'c++', 'make'],
  [qr/\bCMAKE_OBJCOPY\b/, 'objcopy'],
  # cpack: a stripped package runs strip; the .deb's library dependencies come from
  # dpkg-shlibdeps, which needs file to find the programs.
  [qr/\bset\(CPACK_STRIP_FILES\s+ON\)/, 'strip'],
  [qr/\bset\(CPACK_DEBIAN_PACKAGE_SHLIBDEPS\s+ON\)/, 'dpkg-shlibdeps', 'file'],
  [qr/\bset\(CPACK_GENERATOR\s+[^)]*\bDEB\b/, 'dpkg'],
);
# A variable one CMake file sets (the toolchain's DRAVELLO_MINGW_TRIPLE) is seen by the others.
my %project_set;
for my $entry (@cmake) {
  my $text = slurp($entry->[1]);
  $text =~ s/#[^\n]*//g;
  while ($text =~ /\bset\((\w+)\s+([^\s)]+)\s*\)/g) { $project_set{$1} //= $2 }
}
for my $entry (@cmake) {
  my ($m, $f) = @$entry;
  my $text = slurp($f);
  $text =~ s/#[^\n]*//g;
  my %set = %project_set;
  while ($text =~ /\bset\((\w+)\s+([^\s)]+)\s*\)/g) { $set{$1} = $2 }
  my $expand = sub { my $t = shift; 1 while $t =~ s/\$\{(\w+)\}/exists $set{$1} ? $set{$1} : "\0"/e; $t };
  my $where = sub { my $pos = shift; my $n = 1 + (() = substr($text, 0, $pos) =~ /\n/g); "$f:$n" };
  while ($text =~ /\bfind_program\(\s*\w+\s+(?:NAMES\s+)?([^)]*)\)/g) {
    my $pos = $-[0];
    for my $name (split ' ', $1) {
      last if $name =~ /^[A-Z_]+$/;  # REQUIRED, HINTS, PATHS ...
      push @found, [$m, $expand->($name), $where->($pos)];
    }
  }
  # What CMake and CPack run for a feature the file uses.
  for my $rule (@cmake_runs) {
    my ($pattern, @programs) = @$rule;
    while ($text =~ /$pattern/g) {
      my $pos = $-[0];
      push @found, [$m, $_, $where->($pos)] for @programs;
    }
  }
  while ($text =~ /\bset\(CMAKE_(?:C|CXX|RC)_COMPILER\s+([^\s)]+)/g) {
    push @found, [$m, $expand->($1), $where->($-[0])];
  }
  while ($text =~ /\bCOMMAND\s+((?:[^\s)]+\s*){1,8})/g) {
    my $pos = $-[0];
    my @args = split ' ', $1;
    while (@args) {
      my $first = shift @args;
      if ($first eq '${CMAKE_COMMAND}' && @args >= 2 && $args[0] eq '-E' && $args[1] eq 'env') {
        splice @args, 0, 2;
        shift @args while @args && ($args[0] =~ /^\w+=/ || $args[0] =~ /^\$\{\w+_ENV\}$/);
        next;
      }
      last if $first =~ /[\$\/<]/ || $first =~ /^[A-Z_]+$/;
      push @found, [$m, $first, $where->($pos)];
      # bash SCRIPT: the script is scanned itself; silent.sh PROGRAM runs PROGRAM.
      if ($first eq 'bash' && @args && $args[0] =~ /silent\.sh$/) { shift @args; next }
      last;
    }
  }
}

my %seen;
for my $f (@found) {
  next if $f->[3] && ($builtin{ $f->[1] } || $functions{ $f->[1] });
  my $key = "$f->[0]\t$f->[1]";
  next if $seen{$key}++;
  print "$f->[0]\t$f->[1]\t$f->[2]\n";
}
