#!/usr/bin/perl
# Walks an NTX index with Perl's XBase module (Debian libdbd-xbase-perl), a reader none of us
# wrote, and prints every entry in the order the index gives them: the key's bytes in hex, a
# "|" and the record number, one entry per line. Exit status 2 when the module cannot read it.
#
#   ntx_walk.pl FILE.NTX
use strict;
use warnings;
use XBase::Index;

my ($file) = @ARGV;
die "usage: ntx_walk.pl FILE.NTX\n" unless defined $file;
my $index = XBase::ntx->new($file, 'type' => 'C');
unless ($index) {
  print STDERR "cannot open $file: ", XBase::Index->errstr, "\n";
  exit 2;
}
$index->prepare_select;
while (my ($key, $recno) = $index->fetch) {
  print unpack('H*', $key), "|", $recno, "\n";
}
my $err = $index->errstr;
if ($err) {
  print STDERR "$file: $err\n";
  exit 2;
}
