// A save that fails, whatever the cause and wherever it stops (a refused
// row, a full disk, a folder that takes no file, the process killed at any
// point), leaves the project's previous file whole under its own name and
// no partial file under the target's name.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>

#include "FichierProjetFixture.h"
#include "FileFaults.h"

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

class FichierProjetPanne : public ::testing::Test {
protected:
  void SetUp() override {
    prj = ProjetGrand(5, 4);
    ASSERT_TRUE(f.Store().Enregistrer(*prj, propre));
    precedent = Decrire(*prj);
    prj->SetTitre(QStringLiteral("Version suivante"));
    prj->Sites().Items(0).SetNom(QStringLiteral("Renommé"));
    prj->DataChanged();
  }

  /// The project's previous file loads with its whole content.
  void AttendrePrecedentIntact() {
    f.cnx.Close();
    bool ok = false;
    auto relu = f.Charger(propre, &ok);
    ASSERT_TRUE(ok);
    AttendreMemesChamps(precedent, Decrire(*relu));
  }

  FichierEssai f;
  const QString propre = f.Chemin(QStringLiteral("projet.kvarn"));
  std::unique_ptr<TKVARNProject> prj;
  QStringList precedent;
};

TEST_F(FichierProjetPanne, AFailedSaveLeavesThePreviousFileAndNoPartialTarget) {
  struct Cas {
    const char* nom;
    std::function<void(TKVARNProject&)> preparer;
    std::function<QString(TKVARNProject&, const QString&)> enregistrer;
    const char* cause;
  };
  const auto enregistrer = [this](TKVARNProject& p, const QString& cible) {
    return MessageOf([&] { f.Store().Enregistrer(p, cible); });
  };
  const Cas cas[] = {
      {"a row refused in the middle", [](TKVARNProject& p) { p.Sites().Items(4).SetNom(QString()); }, enregistrer,
       "NOT NULL constraint failed: tblBatiment.Batiment_Nom"},
      {"a full disk", nullptr,
       [&](TKVARNProject& p, const QString& cible) {
         DisqueLimite disque(QFileInfo(propre).size() / 2);
         return enregistrer(p, cible);
       },
       // SQLite takes a write refused beyond the size for a write error.
       "la base de données ou le disque est plein|le fichier dépasse la taille permise|"
       "erreur de lecture ou d’écriture sur le disque"},
  };
  for (const Cas& c : cas) {
    for (const bool surLuiMeme : {true, false}) {
      SCOPED_TRACE(std::string(c.nom) + (surLuiMeme ? ", over its own file" : ", under a new name"));
      auto p = f.Charger(propre);
      if (c.preparer) c.preparer(*p);
      p->SetTitre(QStringLiteral("Jamais écrit"));
      p->DataChanged();
      const QString cible = surLuiMeme ? propre : f.Chemin(QStringLiteral("nouveau.kvarn"));
      const QString message = c.enregistrer(*p, cible);
      EXPECT_TRUE(message.startsWith(QStringLiteral("Le projet n’a pas pu être enregistré dans « ") + cible))
          << message.toStdString();
      bool cause = false;
      for (const QString& texte : QString::fromUtf8(c.cause).split(u'|')) cause = cause || message.contains(texte);
      EXPECT_TRUE(cause) << message.toStdString();
      EXPECT_EQ(p->Filename(), propre);
      EXPECT_TRUE(p->IsModified());
      EXPECT_FALSE(f.cnx.IsOpen());
      EXPECT_EQ(f.cnx.Param(QStringLiteral("Database")), propre);  // not the deleted temporary file
      const QStringList attendus = surLuiMeme
                                       ? QStringList{QStringLiteral("projet.kvarn"), QStringLiteral("projet.kvarn.bak")}
                                       : QStringList{QStringLiteral("projet.kvarn")};
      EXPECT_EQ(f.Fichiers(), attendus);
      AttendrePrecedentIntact();
      QFile::remove(propre + QStringLiteral(".bak"));
    }
  }
}

// As root, no permission stops a write: the folder here is a file.
TEST_F(FichierProjetPanne, AFolderThatTakesNoFileRefusesTheSave) {
  QFile bloc(f.Chemin(QStringLiteral("dossier")));
  ASSERT_TRUE(bloc.open(QIODevice::WriteOnly));
  bloc.close();
  const QString cible = f.Chemin(QStringLiteral("dossier/projet.kvarn"));
  const QString message = MessageOf([&] { f.Store().Enregistrer(*prj, cible); });
  EXPECT_TRUE(message.startsWith(QStringLiteral("Le projet n’a pas pu être enregistré dans « ") + cible))
      << message.toStdString();
  EXPECT_EQ(prj->Filename(), propre);
  EXPECT_TRUE(prj->IsModified());
  EXPECT_EQ(f.Fichiers(), QStringList({QStringLiteral("dossier"), QStringLiteral("projet.kvarn")}));
  AttendrePrecedentIntact();
}

// A read-only folder takes no ".bak" name and no new file: the save fails at
// the first of them, which the message names with its cause, the file whole.
TEST_F(FichierProjetPanne, AReadOnlyFolderRefusesTheSaveAndSaysWhatFailed) {
  const QString nouveau = f.Chemin(QStringLiteral("nouveau.kvarn"));
  const struct {
    const char* nom;
    QString cible;
    QString echec;
  } cas[] = {
      {"over its own file", propre, QStringLiteral("Impossible de créer la copie de sécurité « %1.bak »").arg(propre)},
      {"under a new name", nouveau,
       QStringLiteral("Impossible de créer un fichier dans le dossier « %1 »").arg(QFileInfo(propre).absolutePath())},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const QFileDevice::Permissions droits = QFile::permissions(f.dir.path());
    ASSERT_TRUE(QFile::setPermissions(f.dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString message;
    {
      PermissionsRespectees permissions;
      message = MessageOf([&] { f.Store().Enregistrer(*prj, c.cible); });
    }
    QFile::setPermissions(f.dir.path(), droits);
    EXPECT_EQ(message, QStringLiteral("Le projet n’a pas pu être enregistré dans « %1 » : %2 : l’accès est refusé")
                           .arg(c.cible, c.echec));
    EXPECT_EQ(prj->Filename(), propre);
    EXPECT_TRUE(prj->IsModified());
    EXPECT_FALSE(f.cnx.IsOpen());
    EXPECT_EQ(f.cnx.Param(QStringLiteral("Database")), propre);
    EXPECT_EQ(f.Fichiers(), QStringList{QStringLiteral("projet.kvarn")});
    AttendrePrecedentIntact();
  }
}

// A child process saves over the project's file and is killed at the n-th
// point of the save: the file holds the previous project or, once the new
// file took its name, the new one; never a part of either.
TEST_F(FichierProjetPanne, ASaveKilledAtAnyPointLeavesAWholeFile) {
  f.cnx.Close();
  const QStringList suivant = [&] {
    // What the new file holds: the same save, run to its end elsewhere.
    const QString ailleurs = f.Chemin(QStringLiteral("suivant.kvarn"));
    auto copie = f.Charger(propre);
    copie->SetTitre(QStringLiteral("Version suivante"));
    copie->Sites().Items(0).SetNom(QStringLiteral("Renommé"));
    f.Store().Enregistrer(*copie, ailleurs);
    const QStringList description = Decrire(*f.Charger(ailleurs));
    f.cnx.Close();
    QFile::remove(ailleurs);
    return description;
  }();
  f.cnx.Close();

  // The ".bak" second name, the header, each building, the commit, the
  // sync, the replacement.
  const int points = 5 + prj->Sites().Count();
  for (int point = 1; point <= points; ++point) {
    SCOPED_TRACE("killed at point " + std::to_string(point));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int vus = 0;
      f.etape = [&](TKVARNEtapeEnregistrement) {
        if (++vus == point) kill(getpid(), SIGKILL);
      };
      try {
        f.Store().Enregistrer(*prj, propre);
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;

    bool ok = false;
    auto relu = f.Charger(propre, &ok);
    ASSERT_TRUE(ok);
    AttendreMemesChamps(point < points ? precedent : suivant, Decrire(*relu));
    f.cnx.Close();
  }
  // Killed after the replacement, the ".bak" remains; the next save over
  // the file (read again: another process wrote it) replaces it and
  // removes it.
  EXPECT_TRUE(QFile::exists(propre + QStringLiteral(".bak")));
  auto relu = f.Charger(propre);
  ASSERT_TRUE(f.Store().Enregistrer(*relu, propre));
  EXPECT_FALSE(QFile::exists(propre + QStringLiteral(".bak")));
}

}  // namespace
